// What the Home window's views decide, on the real Home model and the stand-in host: the list
// and chat toolbars, the search bar's texts and its report, the filter options, read tracking,
// the chat link rule and where each link goes, and how a run ends in a thread.

#include "Torvane/home/window/HomeLinkHandler.h"
#include "Torvane/home/window/HomeReadTracking.h"
#include "Torvane/home/window/HomeRunState.h"
#include "Torvane/home/window/HomeSearchFieldState.h"
#include "Torvane/home/window/HomeToolbarState.h"
#include "tests/Torvane/home/HomeHarness.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::home;
using namespace torvane::home::testing;
using contracts::ExecutionStatus;

namespace {

std::vector<std::string> controlIDs(HomeHarness& h) {
    std::vector<std::string> ids;
    for (const auto& p : h.chat.recorded("ui_action")) {
        ids.push_back(std::string(p.at("controlId").as_string()));
    }
    return ids;
}

HomeExecutionActivity run(ExecutionStatus status, std::optional<std::string> error = std::nullopt,
                          std::optional<std::string> result = std::nullopt) {
    HomeExecutionActivity a;
    a.id = "x1";
    a.label = "Flights";
    a.status = status;
    a.error = std::move(error);
    a.resultText = std::move(result);
    return a;
}

} // namespace

// ---- toolbars ----------------------------------------------------------------------------------

TEST(HomeToolbarTest, TheListTitleFollowsTheListShown) {
    HomeHarness h;
    HomeListToolbarState bar;
    bar.setModel(h.model.get());
    h.model->setShowsDock(true);
    // Without folders the dock page never titles the list.
    EXPECT_EQ(bar.shownName(), "All chats");
    EXPECT_EQ(bar.searchScopeName(), "All chats");
    h.model->setShowing(HomeModel::List::saved);
    EXPECT_EQ(bar.shownName(), "Saved");
    h.model->setShowing(HomeModel::List::scheduled);
    EXPECT_EQ(bar.shownName(), "Scheduled");
    // With folders off the bar starts under the window's buttons and offers no toggle.
    EXPECT_FALSE(bar.foldersOn());
    EXPECT_EQ(bar.leadingInset(), homeWindowButtonsInset);
}

TEST(HomeToolbarTest, FeedbackCarriesTheOpenChatAndItsLastRun) {
    auto ran = chatSummary("ran");
    contracts::RevisionEntry first;
    first.kind = contracts::FluffyKind::execution;
    first.executionId = "x-old";
    contracts::RevisionEntry last = first;
    last.executionId = "x-new";
    contracts::RevisionEntry note;
    note.kind = contracts::FluffyKind::suggestion;
    ran.entries = {first, last, note};
    HomeHarness h;
    h.chat.pushSnapshot(stateOf({ran, chatSummary("never")}));
    HomeListToolbarState bar;
    bar.setModel(h.model.get());
    sharing::FeedbackRequests store(&h.chat.analytics);
    bar.setFeedbackStore(&store);

    using Trigger = sharing::FeedbackRequest::Trigger;
    struct Case {
        std::optional<std::string> open;
        std::optional<std::string> chatID;
        std::optional<std::string> attemptID;
        bool attached;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, std::nullopt, false},
        {"never", "never", std::nullopt, true},
        {"ran", "ran", "x-new", true},
    };
    for (const auto& c : cases) {
        if (c.open) {
            h.model->openThread(h.itemOf(*c.open));
        }
        const auto request = bar.feedbackRequest();
        EXPECT_EQ(request.trigger, Trigger::toolbar);
        EXPECT_FALSE(request.shown);
        EXPECT_EQ(request.chatID, c.chatID) << c.open.value_or("none");
        EXPECT_EQ(request.attemptID, c.attemptID) << c.open.value_or("none");
        ASSERT_EQ(request.attachment.has_value(), c.attached) << c.open.value_or("none");
        if (c.attached) {
            // The item's transcript, which starts with its title.
            EXPECT_EQ(request.attachment->kind, sharing::FeedbackRequest::Attachment::Kind::chat);
            EXPECT_EQ(request.attachment->text, h.model->feedbackTranscript(h.itemOf(*c.open)));
        }
        EXPECT_TRUE(request.source.starts_with("HomeToolbarState.cpp:")) << request.source;
    }
    bar.sendFeedback();
    EXPECT_EQ(store.opened(), 1);
    EXPECT_EQ(store.current().chatID, "ran");
    EXPECT_EQ(store.current().attemptID, "x-new");
    const auto actions = h.chat.recorded("ui_action");
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].at("controlId"), "HomeView.feedback");
    EXPECT_EQ(actions[0].at("chatId"), "ran");
}

// The open chat and item tell their change only when they change: a change of the Home's items
// that leaves the same item open (marking it read does) tells none.
TEST(HomeToolbarTest, TheOpenChatAndItemTellOnlyTheirRealChanges) {
    HomeHarness h;
    HomeChatToolbarState bar;
    bar.setModel(h.model.get());
    QSignalSpy items(&bar, &HomeChatToolbarState::itemIDChanged);
    QSignalSpy chats(&bar, &HomeChatToolbarState::chatIDChanged);
    h.chat.pushSnapshot(stateOf({chatSummary("a"), chatSummary("b")}));
    EXPECT_EQ(items.count(), 0);
    h.model->openThread(h.itemOf("a"));
    EXPECT_EQ(bar.itemIDText(), "a");
    EXPECT_EQ(bar.chatIDText(), "a");
    EXPECT_EQ(items.count(), 1);
    EXPECT_EQ(chats.count(), 1);
    h.chat.pushSnapshot(stateOf({chatSummary("a"), chatSummary("b"), chatSummary("c")}));
    h.model->markRead(h.itemOf("a"), contracts::SuggestionSurface::home);
    EXPECT_EQ(items.count(), 1);
    EXPECT_EQ(chats.count(), 1);
    h.model->openThread(h.itemOf("b"));
    EXPECT_EQ(bar.itemIDText(), "b");
    EXPECT_EQ(items.count(), 2);
    EXPECT_EQ(chats.count(), 2);
    bar.closeChat();
    EXPECT_EQ(bar.itemIDText(), "");
    EXPECT_EQ(items.count(), 3);
}

TEST(HomeToolbarTest, TheChatTitleAndInsetAndClosing) {
    auto suggested = chatSummary("suggested");
    suggested.suggestionUpdatedAt = "2026-03-01T10:00:00Z";
    contracts::RevisionEntry titled;
    titled.kind = contracts::FluffyKind::suggestion;
    titled.title = "Suggested title";
    contracts::RevisionEntry untitled;
    untitled.kind = contracts::FluffyKind::suggestion;
    contracts::RevisionEntry ran;
    ran.kind = contracts::FluffyKind::execution;
    ran.title = "A run";
    HomeHarness h;
    HomeChatToolbarState bar;
    bar.setModel(h.model.get());
    EXPECT_FALSE(bar.hasTitle());

    struct Case {
        const char* name;
        std::vector<contracts::RevisionEntry> revisions;
        std::string title;
    };
    for (const auto& c : std::vector<Case>{
             {"the last suggestion revision's title", {untitled, titled, ran}, "Suggested title"},
             // The item's own title is its first suggestion revision's.
             {"a last suggestion revision without one", {titled, untitled}, "Suggested title"},
             {"no suggestion revision", {ran}, "Suggestion"}}) {
        auto s = suggested;
        s.entries = c.revisions;
        h.chat.pushSnapshot(stateOf({s}));
        h.model->openThread(h.itemOf("suggested"));
        EXPECT_EQ(bar.title().toStdString(), c.title) << c.name;
    }

    // Beside the log the header starts at its edge; over the log it leaves the window's
    // buttons their room.
    bar.setZoom(1);
    bar.setSplitWidth(660);
    EXPECT_EQ(bar.leadingInset(), homeWindowButtonsInset);
    bar.setSplitWidth(661);
    EXPECT_EQ(bar.leadingInset(), 0);
    bar.setZoom(2);
    EXPECT_EQ(bar.leadingInset(), homeWindowButtonsInset);

    bar.closeChat();
    EXPECT_FALSE(h.model->showsThread());
    EXPECT_FALSE(bar.hasTitle());
    bar.closeChat();
    const auto actions = h.chat.recorded("ui_action");
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].at("controlId"), "HomeView.close_chat");
    EXPECT_EQ(actions[0].at("chatId"), "suggested");
    EXPECT_FALSE(actions[1].contains("chatId"));

    // A previewed just-in-time suggestion gives its own title.
    contracts::JustInTimeSuggestion previewed;
    previewed.id = "j1";
    previewed.title = "Reply to Ana";
    h.setRightNow({previewed});
    h.model->preview(previewed);
    EXPECT_EQ(bar.title().toStdString(), "Reply to Ana");
    EXPECT_TRUE(bar.itemIDText().isEmpty());
}

// ---- search bar and filters --------------------------------------------------------------------

TEST(HomeSearchFieldTest, PlaceholderClearAndFiltersButton) {
    HomeHarness h;
    HomeSearchFieldState bar;
    bar.setModel(h.model.get());
    bar.setScopeName("Work");
    // Folders off: the Home is searched whatever the scope says.
    EXPECT_EQ(bar.placeholder(), "Search Home");
    EXPECT_FALSE(bar.showsClear());
    bar.setText("  ");
    EXPECT_TRUE(bar.showsClear());
    bar.clear();
    EXPECT_EQ(h.model->searchText(), "");

    EXPECT_EQ(bar.filtersValue(), "No active filters");
    h.model->setFilter("dismissed", true);
    h.model->setFilter("hidden", true);
    EXPECT_EQ(bar.filterCount(), 2);
    EXPECT_EQ(bar.filtersValue(), "Including dismissed \u00b7 Including archived");

    bar.toggleFilters();
    EXPECT_TRUE(bar.showsFilters());
    bar.setShowsFilters(false); // the popover closed by a click elsewhere
    bar.toggleFilters();
    EXPECT_TRUE(bar.showsFilters());
    const auto actions = h.chat.recorded("ui_action");
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].at("controlId"), "HomeSearchField.clear_search");
    EXPECT_EQ(actions[1].at("controlId"), "HomeSearchField.toggle_filters");
    EXPECT_EQ(actions[1].at("enabled"), true);
}

TEST(HomeSearchFieldTest, ASearchIsReportedOnceItsTextHasRested) {
    HomeHarness h(R"({"chat": {"agent": false, "search": []}})");
    h.chat.pushSnapshot(stateOf({chatSummary("a"), chatSummary("b")}));
    HomeSearchFieldState bar;
    bar.setModel(h.model.get());
    auto& time = *h.chat.continuous;

    // Typing: only the last text reports, a second after the search's own pause.
    bar.setText("L");
    time.advance(std::chrono::milliseconds(500));
    bar.setText("La");
    time.advance(std::chrono::milliseconds(500));
    bar.setText("Lab");
    time.advance(std::chrono::milliseconds(1100));
    EXPECT_TRUE(h.chat.recorded("home_searched").empty());
    time.advance(std::chrono::milliseconds(100));
    auto searched = h.chat.recorded("home_searched");
    ASSERT_EQ(searched.size(), 1u);
    EXPECT_EQ(searched[0].at("characters"), 3);

    // Cleared within the second, or only spaces: nothing is reported.
    bar.setText("Label");
    time.advance(std::chrono::milliseconds(500));
    bar.setText("");
    bar.setText("   ");
    time.advance(std::chrono::seconds(3));
    EXPECT_EQ(h.chat.recorded("home_searched").size(), 1u);
}

TEST(HomeSearchFieldTest, TheMatchCountTakesFiltersScopeAndTheShownSearch) {
    HomeHarness h;
    h.chat.pushSnapshot(stateOf({chatSummary("a"), chatSummary("b"), chatSummary("c")}));
    auto& model = *h.model;
    EXPECT_EQ(HomeSearchFieldState::matchCount(model), 3);
    model.chat().hide("c", true);
    EXPECT_EQ(HomeSearchFieldState::matchCount(model), 2);
    model.folders.enabled = [] { return true; };
    model.folders.includes = [](const HomeItem& item) { return item.id != "a"; };
    EXPECT_EQ(HomeSearchFieldState::matchCount(model), 1);
}

TEST(HomeFilterOptionsTest, RowsCountsAndTheirReports) {
    HomeFilters on;
    on.expired = true;
    const auto rows = HomeFilterOptionsState::rowsFor(on, {0, 2, 5, 1});
    std::vector<std::string> titles;
    for (const auto& r : rows) {
        titles.push_back(r.title);
    }
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Show dismissed \u00b7 0", "Show expired \u00b7 2",
                                        "Show archived \u00b7 5", "Only show results \u00b7 1"}));
    EXPECT_TRUE(rows[1].on);
    EXPECT_EQ(HomeFilterOptionsState::controlID(rows[3].title), "Only show results");

    HomeHarness h;
    HomeFilterOptionsState options;
    options.setModel(h.model.get());
    options.set("hidden", true);
    EXPECT_TRUE(h.model->filters().hidden);
    options.set("results", true);
    options.clear();
    EXPECT_EQ(h.model->filters(), HomeFilters{});
    // "Clear" with nothing on still reports.
    options.clear();
    EXPECT_EQ(controlIDs(h),
              (std::vector<std::string>{"Show archived", "Only show results",
                                        "HomeSearchField.clear", "HomeSearchField.clear"}));
    EXPECT_EQ(h.chat.recorded("ui_action")[0].at("enabled"), true);
}

// ---- read tracking -----------------------------------------------------------------------------

TEST(HomeReadTrackingTest, WhatThereIsToRead) {
    HomeItem item;
    item.id = "a";
    item.isUnread = true;
    item.latestUpdateAt = "2026-03-01T10:00:00Z";
    HomeItem meeting;
    meeting.id = "m";
    meeting.isUnread = true;
    Meeting shown;
    shown.id = "m";
    meeting.meeting = std::make_shared<const Meeting>(shown);
    HomeItem bare = item;
    bare.latestUpdateAt.reset();
    HomeItem read = item;
    read.isUnread = false;
    struct Case {
        const char* name;
        HomeItem item;
        bool active;
        std::optional<std::string> update;
    };
    for (const auto& c : std::vector<Case>{{"an unread chat", item, true, "2026-03-01T10:00:00Z"},
                                           {"in the background", item, false, std::nullopt},
                                           {"an unread meeting", meeting, true, "m"},
                                           {"nothing to mark", bare, true, std::nullopt},
                                           {"read", read, true, std::nullopt}}) {
        EXPECT_EQ(HomeReadTracking::displayedUpdate(c.item, c.active), c.update) << c.name;
    }
}

TEST(HomeReadTrackingTest, MarksReadOnlyWhileActiveAndReportsSuggestionsSeen) {
    auto unread = chatSummary("a");
    unread.isUnread = true;
    unread.latestUpdateAt = "2026-03-01T10:00:00Z";
    unread.suggestionUpdatedAt = "2026-03-01T10:00:00Z";
    HomeHarness h;
    h.chat.pushSnapshot(stateOf({unread}));
    HomeReadTracking tracking;
    tracking.setModel(h.model.get());
    tracking.setItemID("a");
    EXPECT_TRUE(h.chat.recorded("suggestion_impression").empty());
    tracking.setAppearsActive(true);
    ASSERT_TRUE(h.chat.waitFor("chat.markRead", 1));
    const auto marked = h.chat.requests("chat.markRead");
    EXPECT_EQ(marked.back().at("chatId"), "a");
    const auto seen = h.chat.recorded("suggestion_impression");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].at("chatId"), "a");
    EXPECT_EQ(seen[0].at("surface"), "home");
    // Bringing the window to the front again marks it again while the host still lists it
    // unread.
    tracking.setAppearsActive(false);
    EXPECT_EQ(h.chat.recorded("suggestion_impression").size(), 1u);
    tracking.setAppearsActive(true);
    EXPECT_EQ(h.chat.recorded("suggestion_impression").size(), 2u);
}

// ---- links -------------------------------------------------------------------------------------

TEST(HomeLinkHandlerTest, EveryLinkPassesTheOneRuleBeforeTheRuntimeSeesIt) {
    QTemporaryDir data;
    QTemporaryDir elsewhere;
    const auto write = [](const QString& path) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return QFileInfo(path).canonicalFilePath();
    };
    const auto doc = write(data.filePath("notes.pdf"));
    const auto script = write(data.filePath("run.sh"));
    const auto outside = write(elsewhere.filePath("notes.pdf"));
    const std::vector<std::filesystem::path> folders = {data.path().toStdString()};
    using Kind = HomeLinkRoute::Kind;
    struct Case {
        QString url;
        Kind kind;
        QString target;
    };
    const std::vector<Case> cases = {
        {"https://example.com/a?b=c", Kind::runtime, "https://example.com/a?b=c"},
        {"http://example.com", Kind::runtime, "http://example.com"},
        {"mailto:a@example.com", Kind::runtime, "mailto:a@example.com"},
        {QUrl::fromLocalFile(doc).toString(), Kind::runtime, QUrl::fromLocalFile(doc).toString()},
        {QUrl::fromLocalFile(script).toString(), Kind::reveal, script},
        {QUrl::fromLocalFile(outside).toString(), Kind::reveal, outside},
        {"ssh://host/x", Kind::confirm, "ssh://host/x"},
        {"torvane://chat/x#k", Kind::confirm, "torvane://chat/x#k"},
        {"relative/page", Kind::none, ""},
    };
    for (const auto& c : cases) {
        const auto route = HomeLinkHandler::route(QUrl(c.url), folders);
        EXPECT_EQ(route.kind, c.kind) << c.url.toStdString();
        EXPECT_EQ(route.target, c.target) << c.url.toStdString();
    }
}

TEST(HomeLinkHandlerTest, OpensGoToTheRuntimeRevealsStayHereAndEachIsReported) {
    QTemporaryDir data;
    HomeHarness h;
    HomeLinkHandler links;
    links.setModel(h.model.get());
    links.setChatID("c1");
    links.openableFolders = [&] {
        return std::vector<std::filesystem::path>{data.path().toStdString()};
    };
    std::vector<QString> revealed;
    links.reveal = [&](const QString& path) { revealed.push_back(path); };
    QString asked;
    QObject::connect(&links, &HomeLinkHandler::confirmationRequested,
                     [&](const QString& target) { asked = target; });

    EXPECT_EQ(links.open("https://example.com"), "runtime");
    ASSERT_TRUE(h.chat.waitFor("chat.openLink", 1));
    EXPECT_EQ(links.open("file:///etc/passwd"), "reveal");
    EXPECT_EQ(revealed, std::vector<QString>{"/etc/passwd"});
    EXPECT_EQ(links.open("ssh://host/x"), "confirm");
    EXPECT_EQ(asked, "ssh://host/x");
    EXPECT_EQ(h.chat.received("chat.openLink"), 1u);
    links.openConfirmed(asked);
    // Only an address the rule leaves to the user goes out that way.
    links.openConfirmed("file:///etc/passwd");
    ASSERT_TRUE(h.chat.waitFor("chat.openLink", 2));
    const auto sent = h.chat.requests("chat.openLink");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].at("url"), "https://example.com");
    EXPECT_EQ(sent[1].at("url"), "ssh://host/x");

    const auto opened = h.chat.recorded("chat_link_opened");
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].at("value"), "web");
    EXPECT_EQ(opened[0].at("chatId"), "c1");
    EXPECT_EQ(opened[1].at("value"), "file");
    EXPECT_EQ(opened[2].at("value"), "web");
    links.setChatID("");
    links.open("https://example.com/2");
    EXPECT_FALSE(h.chat.recorded("chat_link_opened").back().contains("chatId"));
}

// ---- runs --------------------------------------------------------------------------------------

TEST(HomeRunStateTest, HowARunEndsByStatusAndPart) {
    using O = HomeRunEnding::Outcome;
    struct Case {
        const char* name;
        HomeExecutionActivity activity;
        std::optional<std::string> ending;
        bool last;
        HomeRunEnding shown;
    };
    auto openable = run(ExecutionStatus::succeeded, std::nullopt, "Done");
    openable.execution = contracts::Execution{};
    openable.execution->canOpen = true;
    auto closed = openable;
    closed.execution->canOpen = false;
    const std::vector<Case> cases = {
        {"a failure with an ending shows the ending, not the error",
         run(ExecutionStatus::failed, "Timed out"),
         "It gave up.",
         true,
         {false, O::failure, "It gave up.", std::nullopt, std::nullopt, false, false}},
        {"a failure without one shows the error once",
         run(ExecutionStatus::failed, "Timed out", "Partial"),
         std::nullopt,
         true,
         {false, O::failure, "Couldn\u2019t complete Flights. Timed out", "Partial", std::nullopt,
          false, false}},
        {"a success ignores the ending",
         run(ExecutionStatus::succeeded),
         "Ended.",
         true,
         {false, O::none, "", std::nullopt, std::nullopt, false, true}},
        {"a stop shows its row and the error under it",
         run(ExecutionStatus::cancelled, "Network"),
         std::nullopt,
         true,
         {false, O::stopped, "Stopped Flights.", std::nullopt, "Network", false, false}},
        {"an earlier running part",
         run(ExecutionStatus::running),
         std::nullopt,
         false,
         {true, O::none, "", std::nullopt, std::nullopt, false, false}},
        {"an earlier finished part",
         run(ExecutionStatus::succeeded, "e", "r"),
         std::nullopt,
         false,
         {false, O::none, "", std::nullopt, std::nullopt, false, false}},
        {"a running last part",
         run(ExecutionStatus::pending, "slow", "so far"),
         std::nullopt,
         true,
         {false, O::none, "", "so far", "slow", false, false}},
        {"an openable result",
         openable,
         std::nullopt,
         true,
         {false, O::none, "", "Done", std::nullopt, true, true}},
        {"a result that cannot open",
         closed,
         std::nullopt,
         true,
         {false, O::none, "", "Done", std::nullopt, false, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HomeRunState::endingOf(c.activity, c.ending, c.last), c.shown) << c.name;
    }
}

TEST(HomeRunStateTest, TimeSavedRatingsAndTheOpenButtonsTitle) {
    struct Saved {
        std::optional<std::int64_t> minutes;
        std::optional<std::string> text;
    };
    for (const auto& c : std::vector<Saved>{{std::nullopt, std::nullopt},
                                            {0, std::nullopt},
                                            {-5, std::nullopt},
                                            {45, "Saved 45 min"},
                                            {60, "Saved 1 hr"},
                                            {90, "Saved 1 hr 30 min"},
                                            {1500, "Saved 1 day 1 hr"},
                                            {2 * 1440 + 61, "Saved 2 days 1 hr"}}) {
        EXPECT_EQ(HomeRunState::savedText(c.minutes), c.text);
    }
    struct Rating {
        std::optional<bool> current;
        bool thumb;
        std::optional<bool> sent;
    };
    for (const auto& c : std::vector<Rating>{{std::nullopt, true, true},
                                             {true, true, std::nullopt},
                                             {true, false, false},
                                             {false, false, std::nullopt}}) {
        EXPECT_EQ(HomeRunState::ratingToSend(c.current, c.thumb), c.sent);
    }
    contracts::Execution e;
    EXPECT_EQ(HomeRunState::openResultTitle(e, true), "Open result");
    e.result = contracts::ExecutionResult{};
    e.result->kind = contracts::ResultKindEnum::url;
    EXPECT_EQ(HomeRunState::openResultTitle(e, false), "Open result");
    EXPECT_EQ(HomeRunState::openResultTitle(e, true), "Open tab");
    e.result->kind = contracts::ResultKindEnum::artifact;
    EXPECT_EQ(HomeRunState::openResultTitle(e, true), "Open result");
}
