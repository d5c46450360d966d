// The actions around a thread's message on the Home model and its suggestion feed linked to the
// stand-in host: the run and dismissal of the thread's suggestion, their failures shown under the
// message or with the run, the access prepared while an inactive suggestion is expanded, and who
// keeps that expansion.

#include "Torvane/home/log/HomeLog.h"
#include "Torvane/home/log/HomeMessageActionsModel.h"
#include "tests/Torvane/home/HomeHarness.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <set>

using namespace torvane;
using namespace torvane::home;
using namespace torvane::home::testing;
using contracts::SuggestionClose;
using contracts::SuggestionPhase;

namespace {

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
    // The host refuses the first access check and the first run, then takes both.
    HomeHarness h(R"({"chat": {"agent": false},
        "sequence": {
            "operationPointAccess.snapshot": [[{"respond": {"ok": false, "error": "Calendar is unreachable."}}]],
            "executions.execute": [[{"respond": {"result": {"accepted": false, "reason": "The run could not start."}}}]]},
        "methods": {"executions.execute": [{"respond": {"result": {"accepted": true}}}]}})");
    auto& model = *h.model;
    const auto chat = suggestionChat("s", SuggestionPhase::shown);
    h.chat.pushSnapshot(stateOf(
        {chat.summary}, {{"s", thread(ThreadPhase::idle, contracts::ThreadKind::suggestion)}}));
    h.setSuggestions(std::vector{chat.suggestion});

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

    // Until its access is known the suggestion cannot run; it can be dismissed.
    EXPECT_EQ(
        iconActions(strip, false),
        (std::vector<std::string>{"", "send_feedback", "run_suggestion", "dismiss_suggestion"}));
    EXPECT_EQ(iconActions(strip, true),
              (std::vector<std::string>{"", "send_feedback", "dismiss_suggestion"}));
    EXPECT_EQ(menuEntries(strip),
              (std::vector<std::string>{"Run suggestion (off)", "Dismiss suggestion", "-",
                                        "Copy message", "Archive thread", "Delete thread\u2026",
                                        "-", "Send feedback\u2026"}));

    // A check that fails shows the feed's words under the message; one that passes lets it run.
    auto& feed = *h.feed;
    EXPECT_FALSE(*await(feed.prepareAccess(contracts::OperationPoint::googleCalendar)).value);
    EXPECT_EQ(feed.errorMessage(), "Calendar is unreachable.");
    EXPECT_TRUE(*await(feed.prepareAccess(contracts::OperationPoint::googleCalendar)).value);
    EXPECT_EQ(
        iconActions(strip, true),
        (std::vector<std::string>{"", "send_feedback", "run_suggestion", "dismiss_suggestion"}));
    EXPECT_EQ(menuEntries(strip)[0], "Run suggestion");

    model.setReplyDraft("s", "Not this week.");
    // A recorded close marks the item read first, and the dismissal ends;
    // the host sends the draft kept for the thread.
    strip.perform("dismiss_suggestion");
    EXPECT_TRUE(h.chat.waitFor("suggestions.close", 1));
    EXPECT_TRUE(h.chat.waitFor("chat.markRead", 1));
    EXPECT_TRUE(spinUntil([&] { return !strip.isDismissing(); }));
    EXPECT_EQ(h.chat.parameters("suggestions.close")[0],
              boost::json::parse(R"({"chatId":"s","text":"Not this week."})"));

    // A refused run keeps its words with the run's own request, not under the message; the next
    // run starts and stays pending until the chat shows it.
    strip.perform("run_suggestion");
    ASSERT_TRUE(spinUntil([&] {
        const auto& r = feed.executionRequests();
        return r.count("s") && r.at("s").error;
    }));
    EXPECT_EQ(*feed.executionRequests().at("s").error, "The run could not start.");
    EXPECT_EQ(strip.error(), "");
    strip.perform("run_suggestion");
    ASSERT_TRUE(h.chat.waitFor("executions.execute", 2));
    ASSERT_TRUE(spinUntil([&] { return feed.executionRequests().at("s").isPending(); }));
    EXPECT_TRUE(spinUntil([&] { return menuEntries(strip)[0] == "Run suggestion (off)"; }));
    EXPECT_EQ(strip.error(), "");
}

// The list the strip repeats follows its icons icon by icon: a change of the Home that leaves them
// as they were tells it nothing, the run icon turns on in place once the access is known, and
// leaving the message takes the icons away in one step.
TEST(HomeMessageActionsTest, TheStripsIconListChangesIconByIcon) {
    HomeHarness h;
    const auto chat = suggestionChat("s", SuggestionPhase::shown);
    const auto thinking = [&](const char* title) {
        auto summary = chat.summary;
        summary.title = title;
        h.chat.pushSnapshot(stateOf(
            {summary}, {{"s", thread(ThreadPhase::idle, contracts::ThreadKind::suggestion)}}));
    };
    thinking("Book the room");
    h.setSuggestions(std::vector{chat.suggestion});
    HomeMessageActionsModel strip;
    strip.setModel(h.model.get());
    strip.setItemId("s");
    strip.setSuggestionRevision(1);
    strip.setHovered(true);
    auto& list = *strip.iconList();
    ASSERT_EQ(iconsOf(list), "more send_feedback run_suggestion- dismiss_suggestion");
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy works(&strip, &HomeMessageActionsModel::revisionChanged);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&list, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    const auto told = [&] {
        // Inserted, removed, moved or reset, changed.
        auto out = std::vector<qsizetype>{inserted.count(), removed.count(),
                                          moved.count() + reset.count(), changed.count()};
        for (auto* spy : {&works, &inserted, &removed, &moved, &reset, &changed}) {
            spy->clear();
        }
        return out;
    };

    thinking("Book the big room");
    EXPECT_GE(works.count(), 1) << "the strip looked again";
    EXPECT_EQ(told(), (std::vector<qsizetype>{0, 0, 0, 0}));
    // The check passes through its own state (the dismissal off while it runs): each step
    // changes the suggestion's icons in place, and no other.
    ASSERT_TRUE(*await(h.feed->prepareAccess(contracts::OperationPoint::googleCalendar)).value);
    EXPECT_EQ(iconsOf(list), "more send_feedback run_suggestion dismiss_suggestion");
    std::set<int> changedRows;
    for (const auto& signal : changed) {
        changedRows.insert(signal.at(0).value<QModelIndex>().row());
    }
    EXPECT_EQ(changedRows, (std::set<int>{2, 3}));
    const auto changes = changed.count();
    EXPECT_EQ(told(), (std::vector<qsizetype>{0, 0, 0, changes}));
    strip.setHovered(false);
    EXPECT_EQ(iconsOf(list), "");
    EXPECT_EQ(told(), (std::vector<qsizetype>{0, 1, 0, 0}));
}

// A log card's runnable suggestion has its access looked up once while nothing else knows it,
// so that its Run icon turns on; a known access, or a suggestion that cannot run, asks nothing.
TEST(HomeMessageActionsTest, ALogCardLooksUpItsSuggestionsAccessOnceUntilKnown) {
    struct Case {
        const char* name;
        bool canRun;
        int lookups;
    };
    for (const auto& c : {Case{"runnable", true, 1}, Case{"cannot run", false, 0}}) {
        SCOPED_TRACE(c.name);
        HomeHarness h;
        auto chat = suggestionChat("s", SuggestionPhase::shown);
        chat.suggestion.state.canRun = c.canRun;
        h.chat.pushSnapshot(stateOf(
            {chat.summary}, {{"s", thread(ThreadPhase::idle, contracts::ThreadKind::suggestion)}}));
        h.setSuggestions(std::vector{chat.suggestion});
        HomeLog log;
        log.setModel(h.model.get());
        const auto runEnabled = [&] {
            for (const auto& icon : log.icons("s")) {
                const auto map = icon.toMap();
                if (map.value("action").toString() == "run_suggestion") {
                    return map.value("enabled").toBool();
                }
            }
            return false;
        };
        EXPECT_FALSE(runEnabled());
        log.prepareAccess("s");
        log.prepareAccess("s");            // asked again while the first look-up runs
        QCoreApplication::processEvents(); // the look-ups start from the event loop
        h.chat.drain();
        EXPECT_EQ(h.chat.received("operationPointAccess.snapshot"), std::size_t(c.lookups));
        if (c.canRun) {
            ASSERT_TRUE(spinUntil(
                [&] { return h.feed->operationPointAccess().count("google_calendar") == 1; }));
            EXPECT_TRUE(runEnabled());
            log.prepareAccess("s");
            QCoreApplication::processEvents();
            h.chat.drain();
            EXPECT_EQ(h.chat.received("operationPointAccess.snapshot"), 1u) << "known: no ask";
        }
        log.prepareAccess("no such card");
    }
}

TEST(HomeMessageActionsTest, AnExpandedInactiveSuggestionPreparesItsAccessUntilCollapsed) {
    HomeHarness h;
    auto& model = *h.model;
    auto chat = suggestionChat("s", SuggestionPhase::rejected);
    h.chat.pushSnapshot(stateOf({chat.summary}));
    h.setSuggestions(std::vector{chat.suggestion});

    HomeMessageActionsModel strip;
    const auto checks = [&] { return h.chat.received("operationPointAccess.snapshot"); };
    strip.setModel(&model);
    strip.setItemId("s");
    strip.setSuggestionRevision(1);
    ASSERT_TRUE(strip.inactive());
    EXPECT_EQ(strip.inactiveLine(), "Dismissed \u00b7 Book the room");
    EXPECT_EQ(checks(), 0u) << "nothing is prepared while collapsed";

    int resizes = 0;
    QObject::connect(&strip, &HomeMessageActionsModel::resizing, [&] { ++resizes; });
    strip.toggleExpansion();
    EXPECT_EQ(resizes, 1);
    EXPECT_TRUE(strip.isExpanded());
    EXPECT_EQ(strip.inactiveText(), "Book the big room for Thursday.");
    ASSERT_TRUE(h.chat.waitFor("operationPointAccess.snapshot", 1));
    EXPECT_EQ(h.chat.parameters("operationPointAccess.snapshot")[0],
              boost::json::parse(R"({"operationPoint":"google_calendar"})"));
    ASSERT_TRUE(spinUntil([&] { return h.feed->operationPointAccess().count("google_calendar"); }));
    // A redraw with the same operation point asks again for nothing, and neither does another
    // expansion once the access is known.
    strip.setHovered(true);
    strip.toggleExpansion();
    EXPECT_FALSE(strip.isExpanded());
    strip.toggleExpansion();
    strip.toggleExpansion();
    h.chat.drain();
    EXPECT_EQ(checks(), 1u);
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
    EXPECT_EQ(reported, (std::vector<bool>{true, false, true, false}));

    struct Case {
        const char* what;
        bool thread;
        bool expandedAfter;
    };
    for (const auto& c : {Case{"kept by the strip: collapses", false, false},
                          Case{"kept by the thread: stays", true, true}}) {
        chat.suggestion.state.phase = SuggestionPhase::expired;
        h.setSuggestions(std::vector{chat.suggestion});
        strip.setThreadExpansion(c.thread);
        if (!strip.isExpanded()) {
            strip.toggleExpansion();
        }
        EXPECT_EQ(model.threadExpandedSuggestions().count("s") > 0, c.thread) << c.what;
        chat.suggestion.state.phase = SuggestionPhase::rejected;
        h.setSuggestions(std::vector{chat.suggestion});
        EXPECT_EQ(strip.inactiveLabel(), "Dismissed") << c.what;
        EXPECT_EQ(strip.isExpanded(), c.expandedAfter) << c.what;
    }
}
