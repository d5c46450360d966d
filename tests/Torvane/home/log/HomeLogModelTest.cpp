// The Home log on the Home model linked to the stand-in host: what a card shows for an item (open,
// inactive, saved, running, its actionable suggestion), which chats wait on the person, the rows'
// dates and previews, and the log itself: its entries and headings, a host update telling only
// the rows it changed, the jump to a navigated item once it is listed, day steps and the order
// it hands back to the Home model.

#include "Torvane/home/folders/HomeOrganization.h"
#include "Torvane/home/log/HomeLog.h"
#include "Torvane/home/log/HomeLogCardIcons.h"
#include "Torvane/home/log/HomeLogRules.h"
#include "tests/Torvane/home/HomeHarness.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::home;
using namespace torvane::home::testing;
using contracts::SuggestionClose;
using contracts::SuggestionPhase;

namespace {

contracts::Suggestion suggestionRecord(std::string id, SuggestionPhase phase, bool canRun,
                                       std::optional<SuggestionClose> close) {
    contracts::Suggestion s;
    s.id = std::move(id);
    s.createdAt = "2026-03-01T09:00:00Z";
    s.updatedAt = "2026-03-01T11:00:00Z";
    s.state.phase = phase;
    s.state.kind = contracts::SuggestionKind::offer;
    s.state.canRun = canRun;
    s.state.close = close;
    return s;
}

ChatSummary at(std::string id, std::string when) {
    auto s = chatSummary(std::move(id), when);
    s.createdAt = when;
    return s;
}

std::vector<std::string> entryIDs(const HomeLog& log) {
    std::vector<std::string> out;
    for (const auto& e : log.entries()->entries()) {
        out.push_back(e.entry.id());
    }
    return out;
}

Instant instant(const char* text) {
    return homeDate(text);
}

} // namespace

TEST(HomeLogModelTest, WhatACardShows) {
    HomeHarness h;
    auto& model = *h.model;
    auto archived = chatSummary("archived");
    archived.hiddenAt = "2026-03-01T10:00:00Z";
    auto archivedRunning = chatSummary("archivedRunning");
    archivedRunning.hiddenAt = "2026-03-01T10:00:00Z";
    auto saved = chatSummary("saved");
    saved.savedAt = "2026-03-01T10:00:00Z";
    auto brief = chatSummary("brief");
    brief.suggestionUpdatedAt = "2026-03-01T09:00:00Z";
    brief.suggestionMorningBrief = true;
    auto noFlag = chatSummary("noFlag");
    noFlag.suggestionUpdatedAt = "2026-03-01T09:00:00Z";
    h.chat.pushSnapshot(stateOf({chatSummary("plain"), archived, archivedRunning, saved, brief,
                                 noFlag, chatSummary("rejected"), chatSummary("hidden")},
                                {{"archivedRunning", thread(ThreadPhase::thinking)},
                                 {"plain", thread(ThreadPhase::thinking)}}));
    h.setSuggestions(
        std::vector{suggestionRecord("archived", SuggestionPhase::shown, false, std::nullopt),
                    suggestionRecord("rejected", SuggestionPhase::rejected, false, std::nullopt),
                    suggestionRecord("hidden", SuggestionPhase::hidden, false, std::nullopt)});

    struct Case {
        const char* id;
        bool inactive;
        bool saved;
        bool running;
        bool morningBrief;
    };
    for (const auto& c :
         {Case{"plain", false, false, true, false}, Case{"archived", true, false, false, false},
          Case{"archivedRunning", false, false, true, false},
          Case{"saved", false, true, false, false}, Case{"brief", false, false, false, true},
          Case{"noFlag", false, false, false, false}, Case{"rejected", true, false, false, false},
          Case{"hidden", false, false, false, false}}) {
        const auto s = HomeLogRules::shows(model, h.itemOf(c.id));
        EXPECT_EQ(s.isInactive, c.inactive) << c.id;
        EXPECT_EQ(s.isSaved, c.saved) << c.id;
        EXPECT_EQ(s.isRunning, c.running) << c.id;
        EXPECT_EQ(s.isMorningBrief, c.morningBrief) << c.id;
    }
    EXPECT_EQ(HomeLogRules::shows(model, h.itemOf("plain")).symbol, "circle")
        << "a running item's symbol is the empty circle";
    Meeting live;
    live.id = "m";
    EXPECT_FALSE(HomeLogRules::shows(model, HomeItem::of(live)).isSaved);
    // Two equal records compare equal; the title makes them differ.
    auto a = HomeLogRules::shows(model, h.itemOf("saved"));
    auto b = a;
    EXPECT_EQ(a, b);
    b.title = "other";
    EXPECT_NE(a, b);
}

TEST(HomeLogModelTest, OpenItemsAndThePane) {
    HomeHarness h;
    auto& model = *h.model;
    h.chat.pushSnapshot(stateOf({chatSummary("a"), chatSummary("b")}));
    // Selected while the pane is closed: not open, and the pane shows nothing.
    model.select(h.itemOf("a"));
    model.closeThread();
    EXPECT_FALSE(HomeLogRules::isOpen(model, h.itemOf("a")));
    EXPECT_FALSE(HomeLogRules::shows(model, h.itemOf("a")).threadPaneShows);
    model.openThread(h.itemOf("a"));
    EXPECT_TRUE(HomeLogRules::isOpen(model, h.itemOf("a")));
    EXPECT_FALSE(HomeLogRules::isOpen(model, h.itemOf("b")));
    EXPECT_TRUE(HomeLogRules::shows(model, h.itemOf("b")).threadPaneShows);
    // An item of the same chat is open too.
    auto sameChat = h.itemOf("b");
    sameChat.id = "other";
    sameChat.chatID = "a";
    EXPECT_TRUE(HomeLogRules::isOpen(model, sameChat));
}

TEST(HomeLogModelTest, ActionableSuggestionsAndWaitingChats) {
    HomeHarness h;
    auto& model = *h.model;
    auto scheduled = chatSummary("scheduled");
    scheduled.suggestionUpdatedAt = "2026-03-01T09:00:00Z";
    scheduled.suggestionShowAt = "2026-03-09T09:00:00Z";
    auto waiting = thread(ThreadPhase::idle);
    waiting.inputRequest = question("q1");
    h.chat.pushSnapshot(
        stateOf({chatSummary("runs"), chatSummary("record"), chatSummary("reject"), scheduled,
                 chatSummary("plainChat"), chatSummary("waits")},
                {{"runs", thread(ThreadPhase::idle, contracts::ThreadKind::suggestion)},
                 {"record", thread(ThreadPhase::idle, contracts::ThreadKind::suggestion)},
                 {"reject", thread(ThreadPhase::idle, contracts::ThreadKind::suggestion)},
                 {"scheduled", thread(ThreadPhase::idle, contracts::ThreadKind::suggestion)},
                 {"plainChat", thread(ThreadPhase::idle)},
                 {"waits", waiting}}));
    h.setSuggestions(std::vector{
        suggestionRecord("runs", SuggestionPhase::shown, true, SuggestionClose::record),
        suggestionRecord("record", SuggestionPhase::shown, false, SuggestionClose::record),
        suggestionRecord("reject", SuggestionPhase::shown, false, SuggestionClose::reject),
        suggestionRecord("scheduled", SuggestionPhase::hidden, false, SuggestionClose::reject),
        suggestionRecord("plainChat", SuggestionPhase::shown, true, SuggestionClose::reject)});
    struct Case {
        const char* id;
        bool actionable;
    };
    for (const auto& c : {Case{"runs", true}, Case{"record", false}, Case{"reject", false},
                          Case{"scheduled", true}, Case{"plainChat", false}}) {
        EXPECT_EQ(HomeLogRules::actionableSuggestion(model, h.itemOf(c.id)).has_value(),
                  c.actionable)
            << c.id;
    }
    EXPECT_TRUE(HomeLogRules::waitsOnPerson(model, h.itemOf("waits")));
    EXPECT_FALSE(HomeLogRules::waitsOnPerson(model, h.itemOf("runs")));
    Meeting live;
    live.id = "m";
    EXPECT_FALSE(HomeLogRules::waitsOnPerson(model, HomeItem::of(live)));
    // The person's own lines show the person; the agent's show the item's state.
    EXPECT_EQ(HomeLogRules::whoSymbol(model, h.itemOf("runs"), std::nullopt), "person.fill");
    EXPECT_EQ(HomeLogRules::whoSymbol(model, h.itemOf("runs"), HomeEcho{HomeEcho::Stopped{}}),
              "person.fill");
    EXPECT_EQ(HomeLogRules::whoSymbol(model, h.itemOf("runs"), HomeEcho{HomeEcho::Finished{}}),
              model.historySymbol(h.itemOf("runs")));

    // An upcoming suggestion is filed under its show time with that time spoken, and listed
    // only in the schedule.
    const auto row = HomeLogRow::row(h.itemOf("scheduled"), model, instant("2026-03-08T10:00:00Z"),
                                     QTimeZone::utc());
    EXPECT_EQ(row.start, instant("2026-03-09T09:00:00Z"));
    EXPECT_EQ(row.preview->rfind("Tomorrow at 9:00", 0), 0u) << *row.preview;
}

TEST(HomeLogModelTest, RowsAreFiledUnderTheirLatestLine) {
    HomeHarness h;
    auto& model = *h.model;
    auto later = chatSummary("later", "2026-03-01T10:00:00Z");
    later.textedAt = {"2026-03-05T10:00:00Z"};
    auto sent = chatSummary("sent", "2026-03-01T10:00:00Z");
    sent.firstMessage = user("m1", "Plan the trip");
    sent.lastMessage = user("m1", "Plan the trip");
    h.chat.pushSnapshot(stateOf({later, sent}));
    const auto laterRow = HomeLogRow::row(h.itemOf("later"), model);
    EXPECT_EQ(laterRow.start, instant("2026-03-05T10:00:00Z"));
    const auto sentRow = HomeLogRow::row(h.itemOf("sent"), model);
    EXPECT_EQ(sentRow.start, h.itemOf("sent").date);
    if (model.sentMessage(h.itemOf("sent"))) {
        EXPECT_EQ(sentRow.preview.value_or("").rfind("You: ", 0), 0u);
    }
}

// A row's message role is its latest line where it has one, and the card's message otherwise;
// a row that shows its latest line keeps no message beside it.
TEST(HomeLogModelTest, ARowShowsItsLatestLineElseTheCardsMessage) {
    HomeHarness h;
    auto& model = *h.model;
    HomeLog log;
    log.now = [] { return instant("2026-03-02T15:00:00Z"); };
    auto answered = at("answered", "2026-03-01T10:00:00Z");
    answered.firstMessage = user("q1", "Please plan the whole trip to the coast");
    answered.lastMessage = assistant("a1", "Here is a plan for the whole trip to the coast");
    answered.messageCount = 2;
    auto bare = at("bare", "2026-03-01T11:00:00Z");
    bare.title = "A chat with a title longer than any inline text";
    h.chat.pushSnapshot(stateOf({answered, bare}));
    log.setModel(&model);
    int withPreview = 0;
    int withoutPreview = 0;
    for (const auto& d : log.entries()->entries()) {
        const auto* row = d.entry.row();
        if (!row) {
            continue;
        }
        const auto& id = row->item->id;
        const auto shown =
            log.entries()
                ->data(log.entries()->index(log.entries()->indexOf(QString::fromStdString(id))),
                       HomeLogListModel::MessageRole)
                .toString()
                .toStdString();
        if (row->preview) {
            ++withPreview;
            EXPECT_EQ(shown, *row->preview) << id;
            EXPECT_TRUE(d.shows.message.empty()) << id;
        } else {
            ++withoutPreview;
            EXPECT_EQ(shown, HomeLogRules::shows(model, *row->item, log.sources).message) << id;
            EXPECT_EQ(d.shows.message, HomeLogRules::shows(model, *row->item, log.sources).message)
                << id;
        }
    }
    // The answered chat shows its latest line; the chat without messages has none to show.
    EXPECT_EQ(withPreview, 1);
    EXPECT_EQ(withoutPreview, 1);
}

TEST(HomeLogModelTest, ARowsDimmingAndIconsFollowTheChat) {
    HomeHarness h;
    auto& model = *h.model;
    HomeLog log;
    log.now = [] { return instant("2026-03-02T15:00:00Z"); };
    auto unread = at("unread", "2026-03-01T10:00:00Z");
    unread.isUnread = true;
    auto read = at("read", "2026-03-01T11:00:00Z");
    h.chat.pushSnapshot(stateOf({unread, read}));
    log.setModel(&model);
    const auto role = [&](const char* id, int r) {
        return log.entries()->data(log.entries()->index(log.entries()->indexOf(id)), r);
    };
    struct Case {
        const char* id;
        double dimming;
    };
    for (const auto& c : {Case{"unread", 1.0}, Case{"read", 0.65}}) {
        EXPECT_DOUBLE_EQ(role(c.id, HomeLogListModel::DimmingRole).toDouble(), c.dimming) << c.id;
        EXPECT_EQ(role(c.id, HomeLogListModel::IconCountRole).toInt(), 3) << c.id;
    }

    // The read chat gets news: its row is told and shows it undimmed.
    QSignalSpy changed(log.entries(), &QAbstractItemModel::dataChanged);
    read.isUnread = true;
    read.updatedAt = "2026-03-01T12:00:00Z";
    h.chat.pushSnapshot(stateOf({unread, read}));
    QCoreApplication::processEvents();
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_DOUBLE_EQ(role("read", HomeLogListModel::DimmingRole).toDouble(), 1.0);
}

TEST(HomeLogModelTest, TheLogListsDaysAndTellsOnlyChangedRows) {
    HomeHarness h;
    auto& model = *h.model;
    HomeLog log;
    log.now = [] { return instant("2026-03-02T15:00:00Z"); };
    h.chat.pushSnapshot(stateOf({at("a", "2026-03-01T10:00:00Z"), at("b", "2026-03-01T11:00:00Z"),
                                 at("c", "2026-03-02T09:00:00Z")}));
    log.setModel(&model);
    const auto zone = QTimeZone::systemTimeZone();
    const auto day1 =
        HomeLogEntries::dayID(HomeLogEntries::startOfDay(instant("2026-03-01T10:00:00Z"), zone));
    const auto ids = entryIDs(log);
    ASSERT_GE(ids.size(), 5u);
    EXPECT_EQ(ids.front(), day1);
    EXPECT_EQ(log.stickyRows().size(), qsizetype(ids.size() - 3));
    EXPECT_TRUE(log.hasRows());
    ASSERT_EQ(model.listed.size(), 3u);
    EXPECT_EQ(model.listed[0].id, "a");
    // The listed items are the Home's own, not copies kept beside them.
    for (std::size_t i = 0; i < model.listed.size(); ++i) {
        const auto& items = model.items();
        EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const HomeItem& item) {
            return &item == &model.listed[i];
        })) << model.listed[i].id;
    }

    // One chat updated by the host: only its row is told, whenever the refresh runs.
    QSignalSpy changed(log.entries(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(log.entries(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(log.entries(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(log.entries(), &QAbstractItemModel::rowsMoved);
    auto renamed = at("b", "2026-03-01T11:00:00Z");
    renamed.title = "Renamed";
    renamed.shortLabel = "Renamed";
    h.chat.pushSnapshot(
        stateOf({at("a", "2026-03-01T10:00:00Z"), renamed, at("c", "2026-03-02T09:00:00Z")}));
    log.refresh();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(inserted.count() + removed.count() + moved.count(), 0);
    const auto index = log.entries()->index(log.entries()->indexOf("b"));
    EXPECT_EQ(log.entries()->data(index, HomeLogListModel::TitleRole).toString(), "Renamed");
    // Nothing new: nothing told.
    log.refresh();
    EXPECT_EQ(log.entries()->lastChanges().measured(), 0);

    // Day steps scroll to the neighbour day's heading.
    QSignalSpy scrolls(&log, &HomeLog::scrollRequested);
    EXPECT_FALSE(log.previousDay(QString::fromStdString(day1)));
    EXPECT_TRUE(log.nextDay(QString::fromStdString(day1)));
    ASSERT_EQ(scrolls.count(), 1);
    EXPECT_EQ(scrolls.at(0).at(1).toString(), "top");
}

// A card's icons follow the log icon by icon while its chat runs and is saved: a change of the
// log that leaves every icon as it was tells the list nothing, a changed icon is changed in place,
// and only an icon that comes or goes is inserted or removed, so that a view keeps the delegates
// of the icons that stay.
TEST(HomeLogModelTest, ACardsIconsChangeInPlace) {
    HomeHarness h;
    HomeLog log;
    log.setModel(h.model.get());
    h.chat.pushSnapshot(stateOf({chatSummary("a")}));
    HomeLogCardIcons icons;
    icons.setLog(&log);
    icons.setItemId("a");
    ASSERT_EQ(iconsOf(*icons.list()), "more hide_thread save_for_later");
    auto& list = *icons.list();
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy revisions(&log, &HomeLog::revisionChanged);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&list, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);

    // Each step renames the chat, which alone changes the log.
    const auto renamed = [](const char* title, bool saved) {
        auto s = chatSummary("a");
        s.title = title;
        s.shortLabel = s.title;
        if (saved) {
            s.savedAt = "2026-03-01T10:00:00Z";
        }
        return s;
    };
    struct Step {
        const char* what;
        bool running;
        bool saved;
        const char* icons;
        int inserts, removes, changes;
        // The row told of its change, when one is.
        int changedRow;
    };
    for (const auto& step : {
             Step{"renamed", false, false, "more hide_thread save_for_later", 0, 0, 0, -1},
             Step{"running", true, false, "more hide_thread- save_for_later", 0, 0, 1, 1},
             Step{"still running", true, false, "more hide_thread- save_for_later", 0, 0, 0, -1},
             Step{"saved", true, true, "more hide_thread- unsave", 1, 1, 0, -1},
             Step{"done", false, true, "more hide_thread unsave", 0, 0, 1, 1},
         }) {
        for (auto* spy : {&revisions, &inserted, &removed, &moved, &reset, &changed}) {
            spy->clear();
        }
        std::map<std::string, ThreadState> threads;
        if (step.running) {
            threads.emplace("a", thread(ThreadPhase::thinking));
        }
        h.chat.pushSnapshot(stateOf({renamed(step.what, step.saved)}, threads));
        EXPECT_GE(revisions.count(), 1) << step.what << ": the log changed";
        EXPECT_EQ(iconsOf(*icons.list()), step.icons) << step.what;
        EXPECT_EQ(inserted.count(), step.inserts) << step.what;
        EXPECT_EQ(removed.count(), step.removes) << step.what;
        EXPECT_EQ(moved.count() + reset.count(), 0) << step.what;
        EXPECT_EQ(changed.count(), step.changes) << step.what;
        if (step.changedRow >= 0 && changed.count() == 1) {
            EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), step.changedRow) << step.what;
        }
    }

    // An item the log does not hold has no icons; the log gone, neither has the card.
    icons.setItemId("gone");
    EXPECT_EQ(iconsOf(*icons.list()), "");
    icons.setItemId("a");
    EXPECT_EQ(iconsOf(*icons.list()), "more hide_thread unsave");
    icons.setLog(nullptr);
    EXPECT_EQ(iconsOf(*icons.list()), "");
}

TEST(HomeLogModelTest, EmptyLogAndSearch) {
    HomeHarness h;
    auto& model = *h.model;
    HomeLog log;
    h.chat.pushSnapshot(stateOf({}));
    log.setModel(&model);
    EXPECT_EQ(log.entries()->count(), 1);
    EXPECT_FALSE(log.hasRows());
    EXPECT_EQ(log.emptyTitle(), "Nothing yet today");
    EXPECT_EQ(log.emptyDetail(), "Your chats and Torvane's suggestions show up here");
    log.setRecorderState("paused");
    log.refresh();
    EXPECT_EQ(log.emptyDetail(), "Turn on Torvane for suggestions");
    model.setShowing(HomeModel::List::saved);
    log.refresh();
    EXPECT_EQ(entryIDs(log), (std::vector<std::string>{"saved"}));
    EXPECT_EQ(log.emptyTitle(), "Nothing saved yet");
    log.backToHome();
    EXPECT_EQ(model.showing(), HomeModel::List::all);
}

TEST(HomeLogModelTest, ANavigatedItemIsScrolledToOnceListed) {
    HomeHarness h;
    auto& model = *h.model;
    auto archived = chatSummary("archived");
    archived.hiddenAt = "2026-03-01T10:00:00Z";
    h.chat.pushSnapshot(stateOf({chatSummary("a"), archived}));
    HomeLog log;
    log.setModel(&model);
    QSignalSpy scrolls(&log, &HomeLog::scrollRequested);
    // An archived chat is not listed until the filters let it in.
    model.navigate(h.itemOf("archived"));
    EXPECT_EQ(log.pendingJump(), "archived");
    EXPECT_EQ(scrolls.count(), 0);
    EXPECT_FALSE(model.navigationRequest());
    auto filters = model.filters();
    filters.hidden = true;
    model.setFilters(filters);
    log.refresh();
    ASSERT_EQ(scrolls.count(), 1);
    EXPECT_EQ(scrolls.at(0).at(0).toString(), "archived");
    EXPECT_EQ(scrolls.at(0).at(1).toString(), "center");
    EXPECT_FALSE(log.pendingJump());
    log.refresh();
    EXPECT_EQ(scrolls.count(), 1) << "once";
}

// A chat's row carries the folder the folder model proposes for it, and loses it once the chat
// is filed: the log follows the folder books by itself.
TEST(HomeLogModelTest, ARowCarriesItsProposedFolder) {
    HomeHarness h;
    QTemporaryDir dir;
    identity::UserDefaults defaults{dir.filePath("defaults.ini")};
    // The folder model's "now" is the log's.
    identity::test::ManualClock clock(std::chrono::duration_cast<std::chrono::seconds>(
                                          instant("2026-03-02T15:00:00Z").time_since_epoch())
                                          .count());
    HomeOrganization folders{
        {&defaults, nullptr, &clock, std::make_shared<runtime::ManualTimerSource>()}};
    const auto event = [](const std::string& json) {
        contracts::CodingPath path;
        return runtime::RuntimeEvent::decode(boost::json::parse(json), path);
    };
    contracts::HomeFoldersSnapshot state;
    state.revision = 1;
    // Filing automatically, the unsure proposals are the ones offered.
    state.assignment = contracts::HomeFolderMode::auto_;
    state.folderMode = contracts::HomeFolderMode::manual;
    contracts::HomeFolder work;
    work.id = "work";
    work.name = "Work";
    state.manual.folders = {work};
    state.manual.classified = {{"c", "work"}, {"a", "work"}};
    state.manual.classifiedFor = state.manual.folderSignature();
    const auto show = [&] {
        folders.apply(event(R"({"type":"homeFolders.updated","snapshot":)" +
                            runtime::JSONValue::encode(state).text() + "}"));
    };
    folders.apply(event(R"({"type":"runtime.connection","connected":true})"));
    show();

    HomeLog log;
    log.now = [] { return instant("2026-03-02T15:00:00Z"); };
    log.sources.folders = &folders;
    h.chat.pushSnapshot(
        stateOf({at("a", "2026-03-01T10:00:00Z"), at("c", "2026-03-02T09:00:00Z")}));
    log.setModel(h.model.get());
    const auto proposed = [&](const char* id) {
        return log.entries()
            ->data(log.entries()->index(log.entries()->indexOf(id)),
                   HomeLogListModel::SuggestedFolderIdRole)
            .toString();
    };
    EXPECT_EQ(proposed("c"), "work");
    // More than a day old: no proposal.
    EXPECT_EQ(proposed("a"), "");

    state.revision = 2;
    state.manual.folderOf = {{"c", "work"}};
    show();
    QCoreApplication::processEvents();
    EXPECT_EQ(proposed("c"), "");
}

// A scope chosen in the sidebar changes no item, yet the log lists that scope's rows and its
// empty state says which it is, also when the scope changed while the dock page was shown.
TEST(HomeLogModelTest, TheRowsAndTheEmptyStateFollowTheScopeAlone) {
    HomeHarness h;
    QTemporaryDir dir;
    identity::UserDefaults defaults{dir.filePath("defaults.ini")};
    identity::test::ManualClock clock(std::chrono::duration_cast<std::chrono::seconds>(
                                          instant("2026-03-02T15:00:00Z").time_since_epoch())
                                          .count());
    HomeOrganization folders{
        {&defaults, nullptr, &clock, std::make_shared<runtime::ManualTimerSource>()}};
    const auto event = [](const std::string& json) {
        contracts::CodingPath path;
        return runtime::RuntimeEvent::decode(boost::json::parse(json), path);
    };
    contracts::HomeFoldersSnapshot state;
    state.revision = 1;
    state.assignment = contracts::HomeFolderMode::manual;
    state.folderMode = contracts::HomeFolderMode::manual;
    contracts::HomeFolder work;
    work.id = "work";
    work.name = "Work";
    state.manual.folders = {work};
    state.manual.folderOf = {{"c", "work"}};
    folders.apply(event(R"({"type":"runtime.connection","connected":true})"));
    folders.apply(event(R"({"type":"homeFolders.updated","snapshot":)" +
                        runtime::JSONValue::encode(state).text() + "}"));
    folders.setEnabledSetting(true);
    // As the session wires them.
    auto& model = *h.model;
    model.folders.enabled = [&] { return folders.enabled(); };
    model.folders.includes = [&](const HomeItem& item) {
        return folders.includes({item.chatID, {}}, folders.scope());
    };
    model.folders.narrows = [&] { return folders.narrows(); };
    QObject::connect(&folders, &HomeOrganization::scopeChanged, &model, &HomeModel::refreshFolders);

    HomeLog log;
    log.now = [] { return instant("2026-03-02T15:00:00Z"); };
    log.sources.folders = &folders;
    h.chat.pushSnapshot(
        stateOf({at("a", "2026-03-01T10:00:00Z"), at("c", "2026-03-02T09:00:00Z")}));
    log.setModel(&model);
    const auto rows = [&] {
        QCoreApplication::processEvents();
        std::vector<std::string> out;
        for (const char* id : {"a", "c"}) {
            if (log.entries()->indexOf(QString::fromLatin1(id)) >= 0) {
                out.emplace_back(id);
            }
        }
        return out;
    };
    ASSERT_EQ(rows(), (std::vector<std::string>{"a", "c"}));

    struct Case {
        const char* name;
        organization::Scope scope;
        bool listing;
        std::vector<std::string> rows;
        bool hasRows;
        const char* empty;
    };
    const Case cases[] = {
        {"Work", organization::InFolder{"work"}, true, {"c"}, true, ""},
        {"Other", organization::Unfiled{}, true, {"a"}, true, ""},
        {"a folder chosen on the dock page",
         organization::InFolder{"work"},
         false,
         {"c"},
         true,
         ""},
        {"All chats", organization::AllChats{}, true, {"a", "c"}, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.setListing(c.listing);
        folders.setScope(c.scope);
        log.setListing(true);
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(log.hasRows(), c.hasRows);
    }
    // An empty folder says so; all chats, once chosen again, do not.
    state.revision = 2;
    state.manual.folderOf = {};
    folders.apply(event(R"({"type":"homeFolders.updated","snapshot":)" +
                        runtime::JSONValue::encode(state).text() + "}"));
    folders.setScope(organization::InFolder{"work"});
    EXPECT_EQ(rows(), std::vector<std::string>{});
    EXPECT_EQ(log.emptyTitle(), "Nothing in this folder");
    folders.setScope(organization::AllChats{});
    EXPECT_EQ(rows(), (std::vector<std::string>{"a", "c"}));
    EXPECT_NE(log.emptyTitle(), "Nothing in this folder");
}
