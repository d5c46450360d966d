// The actions around a thread's message on the Home model linked to the stand-in host, with the
// suggestion feed's hooks given by the test: the run and dismissal of the thread's suggestion,
// their failures shown under the message, the access prepared while an inactive suggestion is
// expanded, and who keeps that expansion.

#include "Torvane/home/log/HomeMessageActionsModel.h"
#include "tests/Torvane/home/HomeHarness.h"

#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::home;
using namespace torvane::home::testing;
using contracts::SuggestionClose;
using contracts::SuggestionPhase;

namespace {

identity::AppTask<bool> answer(bool value) {
    co_return value;
}
identity::AppTask<void> nothing() {
    co_return;
}

// A chat carrying revision 1 of a suggestion, and the feed's record of it.
struct SuggestionChat {
    ChatSummary summary;
    contracts::Suggestion suggestion;
};
SuggestionChat suggestionChat(const std::string& id, SuggestionPhase phase) {
    SuggestionChat out;
    auto& s = out.summary;
    s = chatSummary(id, "2026-03-01T10:00:00Z");
    s.suggestionUpdatedAt = s.updatedAt;
    s.isUnread = true;
    s.latestUpdateAt = s.updatedAt;
    contracts::RevisionEntry entry;
    entry.createdAt = s.updatedAt;
    entry.kind = contracts::FluffyKind::suggestion;
    entry.revision = 1;
    entry.shortLabel = "Book the room";
    entry.title = "Book the room";
    entry.message = "Book the big room for Thursday.";
    s.entries = {entry};
    auto& r = out.suggestion;
    r.id = id;
    r.title = "Book the room";
    r.createdAt = s.updatedAt;
    r.updatedAt = s.updatedAt;
    r.operationPoint = contracts::OperationPoint::googleCalendar;
    r.state.kind = contracts::SuggestionKind::offer;
    r.state.phase = phase;
    r.state.canRun = true;
    r.state.close = SuggestionClose::record;
    return out;
}

std::vector<std::string> iconActions(const HomeMessageActionsModel& strip, bool enabledOnly) {
    std::vector<std::string> out;
    for (const auto& icon : strip.icons()) {
        const auto map = icon.toMap();
        if (!enabledOnly || map.value("enabled").toBool()) {
            out.push_back(map.value("action").toString().toStdString());
        }
    }
    return out;
}

// The menu's labels, "(off)" after a disabled one, "-" for a divider.
std::vector<std::string> menuEntries(HomeMessageActionsModel& strip) {
    std::vector<std::string> out;
    for (const auto& entry : strip.menu()) {
        const auto map = entry.toMap();
        out.push_back(map.value("divider").toBool()
                          ? "-"
                          : map.value("label").toString().toStdString() +
                                (map.value("enabled").toBool() ? "" : " (off)"));
    }
    return out;
}

} // namespace

TEST(HomeMessageActionsTest, TheThreadsSuggestionRunsAndClosesThroughTheFeed) {
    HomeHarness h;
    auto& model = *h.model;
    const auto chat = suggestionChat("s", SuggestionPhase::shown);
    h.chat.pushSnapshot(stateOf(
        {chat.summary}, {{"s", thread(ThreadPhase::idle, contracts::ThreadKind::suggestion)}}));
    model.setSuggestions(std::vector{chat.suggestion});

    HomeMessageActionsModel strip;
    strip.setModel(&model);
    strip.setItemId("s");
    strip.setHovered(true);
    // Another revision of the suggestion is not the thread's current suggestion message.
    strip.setSuggestionRevision(0);
    EXPECT_FALSE(strip.includesSuggestion());
    EXPECT_EQ(iconActions(strip, false), (std::vector<std::string>{"", "send_feedback"}));
    strip.setSuggestionRevision(1);
    ASSERT_TRUE(strip.includesSuggestion());

    // Without the feed the suggestion's icons show, disabled, and pressing them does nothing.
    EXPECT_EQ(
        iconActions(strip, false),
        (std::vector<std::string>{"", "send_feedback", "run_suggestion", "dismiss_suggestion"}));
    EXPECT_EQ(iconActions(strip, true), (std::vector<std::string>{"", "send_feedback"}));
    EXPECT_EQ(menuEntries(strip),
              (std::vector<std::string>{"Run suggestion (off)", "Dismiss suggestion (off)", "-",
                                        "Copy message", "Archive thread", "Delete thread\u2026",
                                        "-", "Send feedback\u2026"}));
    strip.perform("dismiss_suggestion");
    EXPECT_FALSE(strip.isDismissing());
    EXPECT_EQ(h.chat.received("chat.markRead"), 0u);

    std::vector<std::string> ran;
    std::vector<std::string> closed;
    bool runSucceeds = false;
    strip.sources.actionState = [](const contracts::Suggestion&) {
        return SuggestionActionState::execute;
    };
    strip.sources.run = [&](contracts::Suggestion s) {
        ran.push_back(s.id);
        return answer(runSucceeds);
    };
    strip.sources.close = [&](contracts::Suggestion s) {
        closed.push_back(s.id);
        return answer(true);
    };
    strip.sources.errorMessage = [] {
        return std::optional<std::string>("The run could not start.");
    };
    strip.setHovered(false);
    strip.setHovered(true);
    EXPECT_EQ(
        iconActions(strip, true),
        (std::vector<std::string>{"", "send_feedback", "run_suggestion", "dismiss_suggestion"}));
    EXPECT_EQ(menuEntries(strip)[0], "Run suggestion");
    EXPECT_EQ(menuEntries(strip)[1], "Dismiss suggestion");

    // A run the feed refuses leaves its words under the message; one that starts clears them.
    strip.perform("run_suggestion");
    EXPECT_EQ(ran, (std::vector<std::string>{"s"}));
    EXPECT_EQ(strip.error(), "The run could not start.");
    EXPECT_TRUE(strip.showsError());
    runSucceeds = true;
    strip.perform("run_suggestion");
    EXPECT_EQ(strip.error(), "");

    // A recorded close marks the item read first, and the dismissal ends.
    strip.perform("dismiss_suggestion");
    EXPECT_EQ(closed, (std::vector<std::string>{"s"}));
    EXPECT_TRUE(h.chat.waitFor("chat.markRead", 1));
    EXPECT_FALSE(strip.isDismissing());
}

TEST(HomeMessageActionsTest, AnExpandedInactiveSuggestionPreparesItsAccessUntilCollapsed) {
    HomeHarness h;
    auto& model = *h.model;
    auto chat = suggestionChat("s", SuggestionPhase::rejected);
    h.chat.pushSnapshot(stateOf({chat.summary}));
    model.setSuggestions(std::vector{chat.suggestion});

    HomeMessageActionsModel strip;
    std::vector<contracts::OperationPoint> prepared;
    std::vector<identity::AppTask<void>> tasks;
    strip.sources.prepareAccess = [&](contracts::OperationPoint point) {
        prepared.push_back(point);
        tasks.push_back(nothing());
        return tasks.back();
    };
    strip.setModel(&model);
    strip.setItemId("s");
    strip.setSuggestionRevision(1);
    ASSERT_TRUE(strip.inactive());
    EXPECT_EQ(strip.inactiveLine(), "Dismissed \u00b7 Book the room");
    EXPECT_TRUE(prepared.empty()) << "nothing is prepared while collapsed";

    int resizes = 0;
    QObject::connect(&strip, &HomeMessageActionsModel::resizing, [&] { ++resizes; });
    strip.toggleExpansion();
    EXPECT_EQ(resizes, 1);
    EXPECT_TRUE(strip.isExpanded());
    EXPECT_EQ(strip.inactiveText(), "Book the big room for Thursday.");
    EXPECT_EQ(prepared, (std::vector{contracts::OperationPoint::googleCalendar}));
    // A redraw with the same operation point asks again for nothing.
    strip.setHovered(true);
    EXPECT_EQ(prepared.size(), 1u);
    strip.toggleExpansion();
    EXPECT_FALSE(strip.isExpanded());
    EXPECT_TRUE(tasks.back().isCancelled()) << "collapsing ends the preparation";
    // Each toggle is reported with the expansion it switches to.
    std::vector<bool> reported;
    for (const auto& e : h.chat.analytics.pending()) {
        const auto* control = e.properties.if_contains("controlId");
        if (e.event == "ui_action" && control && *control == "HomeMessageActions.toggleexpansion") {
            EXPECT_EQ(e.properties.at("surface"), "chat");
            EXPECT_EQ(e.properties.at("objectId"), "s");
            reported.push_back(e.properties.at("enabled").as_bool());
        }
    }
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));

    struct Case {
        const char* what;
        bool thread;
        bool expandedAfter;
    };
    for (const auto& c : {Case{"kept by the strip: collapses", false, false},
                          Case{"kept by the thread: stays", true, true}}) {
        chat.suggestion.state.phase = SuggestionPhase::expired;
        model.setSuggestions(std::vector{chat.suggestion});
        strip.setThreadExpansion(c.thread);
        if (!strip.isExpanded()) {
            strip.toggleExpansion();
        }
        EXPECT_EQ(model.threadExpandedSuggestions().count("s") > 0, c.thread) << c.what;
        chat.suggestion.state.phase = SuggestionPhase::rejected;
        model.setSuggestions(std::vector{chat.suggestion});
        EXPECT_EQ(strip.inactiveLabel(), "Dismissed") << c.what;
        EXPECT_EQ(strip.isExpanded(), c.expandedAfter) << c.what;
    }
}
