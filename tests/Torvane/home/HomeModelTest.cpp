// The Home model through the real link to the stand-in host: its items and their caches, the
// per-item queries, the lists and filters, selection and navigation, drafts, replies and edits,
// archiving with its undo offer, deleting, and a reset between two users.

#include "tests/Torvane/home/HomeHarness.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::home;
using namespace torvane::home::testing;
using contracts::ExecutionStatus;
using contracts::FluffyKind;

namespace {

Meeting meetingAt(const char* id, Instant startedAt = {}) {
    Meeting made;
    made.id = id;
    made.startedAt = startedAt;
    return made;
}

contracts::RecordedMeeting recordedAt(const char* id, std::int64_t startedAtMs,
                                      std::int64_t endedAtMs) {
    contracts::RecordedMeeting made;
    made.recordingId = id;
    made.startedAtMs = startedAtMs;
    made.endedAtMs = endedAtMs;
    return made;
}

contracts::Suggestion suggestionRecord(std::string id, contracts::SuggestionPhase phase) {
    contracts::Suggestion s;
    s.id = std::move(id);
    s.createdAt = "2026-03-01T09:00:00Z";
    s.updatedAt = "2026-03-01T11:00:00Z";
    s.state.phase = phase;
    s.state.kind = contracts::SuggestionKind::offer;
    return s;
}

} // namespace

TEST(HomeModelTest, ItemsAreCachedUnderTheDisplayVersionAndRebuiltByChat) {
    HomeHarness h;
    auto& model = *h.model;
    h.chat.pushSnapshot(stateOf({chatSummary("a"), chatSummary("b"), chatSummary("c")}));
    ASSERT_EQ(model.items().size(), 3u);
    EXPECT_EQ(model.lastRebuilt(), 3u);
    const auto generation = model.itemsGeneration();
    model.items();
    EXPECT_EQ(model.itemsGeneration(), generation);
    EXPECT_EQ(model.historyModel()->count(), 3);

    // One chat changes: only its item is built again, and the lists change that one row; the
    // other items are the same objects as before, in the new list as in the rows.
    const HomeItem* before[] = {&model.items()[0], &model.items()[1], &model.items()[2]};
    auto changed = chatSummary("b", "2026-03-01T10:00:00Z");
    changed.title = "Renamed";
    changed.shortLabel.reset();
    h.chat.pushSnapshot(stateOf({chatSummary("a"), changed, chatSummary("c")}));
    EXPECT_GT(model.itemsGeneration(), generation);
    EXPECT_EQ(model.lastRebuilt(), 1u);
    EXPECT_EQ(h.itemOf("b").revision, 2);
    EXPECT_EQ(h.itemOf("a").revision, 1);
    const auto changes = model.historyModel()->lastChanges();
    EXPECT_EQ(changes.inserted + changes.removed, 0);
    EXPECT_EQ(changes.changed, 1);
    EXPECT_EQ(&model.items()[0], before[0]);
    EXPECT_NE(&model.items()[1], before[1]);
    EXPECT_EQ(&model.items()[2], before[2]);

    // Meetings follow the chats, as the meetings model lists them; a listing that changes
    // nothing builds nothing.
    const auto start = std::chrono::duration_cast<std::chrono::milliseconds>(
                           homeDate("2026-03-02T10:00:00Z").time_since_epoch())
                           .count();
    h.listMeetings({recordedAt("m", start, start + 90'000)});
    ASSERT_EQ(model.items().size(), 4u);
    EXPECT_EQ(model.items().back().id, "m");
    EXPECT_EQ(model.items().back().title, "Recorded a 2-minute meeting");
    EXPECT_EQ(model.historyModel()->idAt(0), "m");
    EXPECT_FALSE(model.isRunning(model.items().back()));
    const auto listed = model.itemsGeneration();
    h.listMeetings({recordedAt("m", start, start + 90'000)});
    model.items();
    EXPECT_EQ(model.itemsGeneration(), listed);
}

// A row's running state, symbol and title come from the chat's state as well as its item: a
// change of the state alone (a thread that starts and ends, a failed send) reaches the rows of
// an item that stays the same object, and nothing else changes.
TEST(HomeModelTest, RowsFollowAChatsStateWhileItsItemStays) {
    HomeHarness h;
    auto& model = *h.model;
    const std::vector summaries{chatSummary("a"), chatSummary("b")};
    h.chat.pushSnapshot(stateOf(summaries));
    const auto rowOf = [&](const char* id) {
        for (int r = 0; r < model.historyModel()->count(); ++r) {
            if (model.historyModel()->idAt(r) == id) {
                return model.historyModel()->index(r);
            }
        }
        return QModelIndex();
    };
    const auto running = [&](const char* id) {
        return model.historyModel()->data(rowOf(id), HomeItemsModel::IsRunningRole).toBool();
    };
    ASSERT_TRUE(rowOf("b").isValid());
    EXPECT_FALSE(running("b"));
    const HomeItem* item = &model.items()[1];

    h.chat.pushSnapshot(stateOf(summaries, {{"b", thread(contracts::ThreadPhase::thinking)}}));
    EXPECT_EQ(&model.items()[1], item) << "the summary did not change";
    EXPECT_TRUE(running("b"));
    EXPECT_FALSE(running("a"));
    const auto changes = model.historyModel()->lastChanges();
    EXPECT_EQ(changes.changed, 1) << "only b's row shows something else";

    h.chat.pushSnapshot(stateOf(summaries, {{"b", thread(contracts::ThreadPhase::idle)}}));
    EXPECT_FALSE(running("b"));
    // A filter change keeps every row as it is.
    model.setFilters(HomeFilters{.hidden = true});
    EXPECT_FALSE(running("b"));
    EXPECT_EQ(model.historyModel()->count(), 2);
}

TEST(HomeModelTest, ItemQueries) {
    HomeHarness h;
    auto& model = *h.model;
    auto unread = chatSummary("unread");
    unread.isUnread = true;
    unread.latestUpdateAt = "2026-03-01T10:00:00Z";
    auto noLatest = chatSummary("noLatest");
    noLatest.isUnread = true;
    auto result = chatSummary("result");
    contracts::RevisionEntry run;
    run.kind = FluffyKind::execution;
    run.status = ExecutionStatus::succeeded;
    run.resultKind = contracts::ResultKindEnum::text;
    run.createdAt = "2026-03-01T09:00:00Z";
    result.entries = {run};
    auto answered = chatSummary("answered");
    answered.lastMessage = assistant("m1", "Done", "turn");
    auto suggestion = chatSummary("suggested");
    suggestion.suggestionUpdatedAt = "2026-03-01T09:00:00Z";
    h.chat.pushSnapshot(stateOf(
        {unread, noLatest, result, answered, suggestion},
        {{"answered", thread(ThreadPhase::idle)}, {"unread", thread(ThreadPhase::thinking)}}));

    EXPECT_TRUE(model.isRunning(h.itemOf("unread")));
    EXPECT_FALSE(model.isRunning(h.itemOf("answered")));
    EXPECT_EQ(model.historySymbol(h.itemOf("result")), "circle.fill");
    EXPECT_EQ(model.historySymbol(h.itemOf("answered")), "circle.fill");
    EXPECT_EQ(model.historySymbol(h.itemOf("noLatest")), "circle");

    // Reading locally through the latest update clears the unread mark; without a latest
    // update the chat is not marked on the chat side.
    model.markRead(h.itemOf("unread"), contracts::SuggestionSurface::home);
    model.markRead(h.itemOf("noLatest"), contracts::SuggestionSurface::home);
    EXPECT_FALSE(h.itemOf("unread").isUnread);
    EXPECT_TRUE(h.itemOf("noLatest").isUnread);
    EXPECT_TRUE(h.chat.waitFor("chat.markRead", 1));
    EXPECT_EQ(h.chat.received("chat.markRead"), 1u);

    // Saving goes to the chat; items without a chat are left alone.
    model.toggleSaved(h.itemOf("answered"));
    EXPECT_TRUE(model.isSaved(h.itemOf("answered")));
    const auto meeting = HomeItem::of(meetingAt("m"));
    model.toggleSaved(meeting);
    EXPECT_FALSE(model.isSaved(meeting));
    EXPECT_FALSE(model.isHidden(meeting));

    // Suggestions are held back while the walkthrough runs.
    model.setHoldsSuggestions(true);
    EXPECT_FALSE(model.item("suggested"));
    model.setHoldsSuggestions(false);
    EXPECT_TRUE(model.item("suggested"));

    model.personName = [] { return std::optional<std::string>("Ada  Lovelace"); };
    EXPECT_EQ(model.firstName(), "Ada");
    model.personName = [] { return std::optional<std::string>("   "); };
    EXPECT_EQ(model.firstName(), std::nullopt);
}

// The Home marks a chat read here in its own copy of the built items: the build cache, which keeps
// the built list to reuse unchanged items, must not keep the mark. When the host refuses it, the
// chat shows unread again though its summary never changed and other chats changed meanwhile.
TEST(HomeModelTest, AReadMarkTheHostRefusesLeavesNoTraceInTheReusedItems) {
    HomeHarness h(R"({"chat": {"agent": false},
        "methods": {"chat.markRead": [{"respond": {"ok": false, "error": "No."}}]}})");
    auto& model = *h.model;
    auto unread = chatSummary("unread");
    unread.isUnread = true;
    unread.latestUpdateAt = "2026-03-01T10:00:00Z";
    h.chat.pushSnapshot(stateOf({unread, chatSummary("other")}));
    ASSERT_TRUE(h.itemOf("unread").isUnread);

    model.markRead(h.itemOf("unread"), contracts::SuggestionSurface::home);
    EXPECT_FALSE(h.itemOf("unread").isUnread);
    auto renamed = chatSummary("other", "2026-03-01T11:00:00Z");
    renamed.shortLabel = "Renamed";
    h.chat.pushSnapshot(stateOf({unread, renamed}));
    EXPECT_EQ(h.itemOf("other").title, "Renamed");

    ASSERT_TRUE(
        spinUntil([&] { return !h.chat.model->isLocallyRead("unread", "2026-03-01T10:00:00Z"); }));
    EXPECT_TRUE(h.itemOf("unread").isUnread);
    EXPECT_EQ(h.itemOf("unread").revision, 1) << "the refusal changed no summary: reused";
}

TEST(HomeModelTest, FilterStatesCountsAndHistoryOrder) {
    HomeHarness h;
    auto& model = *h.model;
    auto rejected = chatSummary("rejected", "2026-03-01T12:00:00Z");
    auto expired = chatSummary("expired", "2026-03-01T11:00:00Z");
    auto hidden = chatSummary("hidden", "2026-03-01T10:00:00Z");
    auto tieLow = chatSummary("tie-a", "2026-03-01T09:00:00Z");
    auto tieHigh = chatSummary("tie-b", "2026-03-01T09:00:00Z");
    h.chat.pushSnapshot(stateOf({rejected, expired, hidden, tieLow, tieHigh}));
    h.setSuggestions(std::vector{suggestionRecord("rejected", contracts::SuggestionPhase::rejected),
                                 suggestionRecord("expired", contracts::SuggestionPhase::expired)});
    h.chat.model->hide("hidden", true);

    EXPECT_EQ(model.filterCounts(), (HomeFilterCounts{1, 1, 1, 0}));
    const auto builds = model.listBuilds();
    model.filterCounts();
    EXPECT_EQ(model.listBuilds(), builds);
    EXPECT_EQ(h.ids(model.unfilteredHistory()),
              (std::vector<std::string>{"rejected", "expired", "hidden", "tie-b", "tie-a"}));
    EXPECT_EQ(h.ids(model.passingFilters(model.items())),
              (std::vector<std::string>{"tie-a", "tie-b"}));
    EXPECT_EQ(model.logModel()->count(), 2);

    QSignalSpy filtersChanged(&model, &HomeModel::filtersChanged);
    model.setFilters(HomeFilters{.dismissed = true, .hidden = true});
    model.setFilters(HomeFilters{.dismissed = true, .hidden = true});
    EXPECT_EQ(filtersChanged.count(), 1);
    EXPECT_EQ(model.logModel()->count(), 4);
    EXPECT_EQ(model.filters().summary(), "Including dismissed \u00B7 Including archived");

    // Revealing a hidden item turns its filter on; a pane open on an archived chat closes.
    model.setFilters({});
    model.navigate(h.itemOf("expired"));
    EXPECT_TRUE(model.filters().expired);
    EXPECT_TRUE(model.showsThread());
    EXPECT_EQ(model.selectedID(), "expired");
    EXPECT_TRUE(model.navigationRequest());
}

TEST(HomeModelTest, SelectionFollowsJoinedChatsAndThePaneOpensAndCloses) {
    HomeHarness h;
    auto& model = *h.model;
    h.chat.pushSnapshot(stateOf({chatSummary("a"), chatSummary("b")}));
    h.setSuggestions(std::vector{suggestionRecord("b", contracts::SuggestionPhase::rejected)});

    model.openThread(h.itemOf("b"), std::string("entry-1"));
    EXPECT_TRUE(model.threadExpandedSuggestions().contains("b"));
    EXPECT_EQ(model.selected()->id, "b");
    EXPECT_EQ(model.chatEntryID(), "entry-1");
    EXPECT_TRUE(model.threadPaneShows());
    EXPECT_TRUE(h.chat.waitFor("chat.get", 1));

    model.closeThread();
    EXPECT_FALSE(model.threadPaneShows());
    EXPECT_FALSE(model.selectedID());

    // Selecting an item that is not listed is allowed and resolves to nothing.
    HomeItem gone;
    gone.id = "gone";
    model.select(gone);
    EXPECT_FALSE(model.selected());

    model.showInList(h.itemOf("a"));
    EXPECT_EQ(model.navigationTargetID(), "a");
    model.navigationDone();
    EXPECT_FALSE(model.navigationRequest());
}

contracts::JustInTimeSuggestion rightNow(std::string id) {
    contracts::JustInTimeSuggestion s;
    s.id = std::move(id);
    s.title = "Reply to " + s.id;
    s.message = "Answer the question in the thread.";
    return s;
}

TEST(HomeModelTest, APreviewShowsInThePaneInsteadOfTheSelection) {
    HomeHarness h;
    auto& model = *h.model;
    h.chat.pushSnapshot(stateOf({chatSummary("a")}));
    h.setRightNow({rightNow("j1"), rightNow("j2")});
    auto& watcher = model.justInTimeWatcher();
    QSignalSpy previews(&model, &HomeModel::previewedChanged);

    model.navigate(h.itemOf("a"), std::nullopt, true);
    ASSERT_TRUE(model.activityExpansionRequest());
    model.preview(rightNow("j2"));
    EXPECT_EQ(model.selectedID(), std::nullopt);
    EXPECT_EQ(model.activityExpansionRequest(), std::nullopt);
    EXPECT_TRUE(model.showsThread());
    EXPECT_TRUE(model.threadPaneShows());
    EXPECT_EQ(watcher.previewed()->id, "j2");
    EXPECT_EQ(previews.count(), 1);

    // Gone from the list, it shows no more; the pane has nothing to show.
    h.setRightNow({rightNow("j1")});
    EXPECT_EQ(previews.count(), 2);
    EXPECT_FALSE(model.threadPaneShows());
    EXPECT_TRUE(model.showsThread());

    // A selection ends a preview, and so does closing the pane.
    model.preview(rightNow("j1"));
    EXPECT_TRUE(model.threadPaneShows());
    model.select(h.itemOf("a"));
    EXPECT_EQ(watcher.previewing(), std::nullopt);
    EXPECT_EQ(model.selectedID(), "a");
    model.preview(rightNow("j1"));
    model.closeThread();
    EXPECT_EQ(watcher.previewing(), std::nullopt);
    EXPECT_FALSE(model.threadPaneShows());
}

TEST(HomeModelTest, EngagingOpensTheAcceptedSuggestionsThread) {
    struct Case {
        const char* what;
        std::optional<std::string> chat; // the accepted suggestion's chat; none: refused
        bool arrives;                    // its chat reaches the Home
        bool opened;
    };
    for (const auto& c : std::vector<Case>{
             {"accepted, its chat arrives", "chat-j1", true, true},
             {"accepted, its chat never comes", "chat-j1", false, false},
             {"refused", std::nullopt, false, false},
         }) {
        SCOPED_TRACE(c.what);
        HomeHarness h;
        auto& model = *h.model;
        auto& watcher = model.justInTimeWatcher();
        watcher.accept = [&](contracts::JustInTimeSuggestion s)
            -> identity::AppTask<suggestions::JustInTimeWatcher::Accepted> {
            if (!c.chat) {
                co_return suggestions::JustInTimeWatcher::Accepted{};
            }
            contracts::Suggestion record;
            record.id = *c.chat;
            record.title = s.title;
            co_return suggestions::JustInTimeWatcher::Accepted{record, std::nullopt};
        };
        h.setRightNow({rightNow("j1"), rightNow("j2")});
        model.preview(rightNow("j1"));
        model.setShowing(HomeModel::List::saved);
        const auto request = model.navigationRequest();
        auto engaging = watch(model.engage(rightNow("j1")));
        if (c.arrives) {
            h.chat.pushSnapshot(stateOf({chatSummary(*c.chat)}));
        }
        for (int i = 0; i <= HomeModel::itemAttempts && !engaging->done; ++i) {
            h.chat.continuous->advance(HomeModel::itemPoll);
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(spinUntil([&] { return engaging->done; }));
        ASSERT_TRUE(engaging->value);
        EXPECT_EQ(engaging->value->has_value(), c.opened);
        EXPECT_EQ(model.showsThread(), c.opened || !c.chat) << "refused, the preview stays";
        if (c.opened) {
            EXPECT_EQ(model.selectedID(), "chat-j1");
            EXPECT_EQ(model.showing(), HomeModel::List::all) << "revealed";
            EXPECT_NE(model.navigationRequest(), request);
        }
        if (c.chat) {
            EXPECT_EQ(watcher.suggestions().size(), 1u) << "gone from the right-now list";
            EXPECT_EQ(watcher.previewing(), std::nullopt);
        } else {
            EXPECT_EQ(watcher.error(), "This suggestion is no longer available.");
            EXPECT_EQ(watcher.previewing(), "j1");
        }
    }
}

TEST(HomeModelTest, WaitingForTheItemOfAChat) {
    HomeHarness h;
    auto& model = *h.model;
    auto waiting = watch(model.waitForItem("late"));
    h.chat.continuous->advance(std::chrono::milliseconds(250));
    EXPECT_FALSE(waiting->done);
    h.chat.pushSnapshot(stateOf({chatSummary("late")}));
    h.chat.continuous->advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(spinUntil([&] { return waiting->done; }));
    ASSERT_TRUE(waiting->value && *waiting->value);
    EXPECT_EQ((*waiting->value)->id, "late");

    auto never = watch(model.waitForItem("never"));
    for (int i = 0; i < HomeModel::itemAttempts; ++i) {
        h.chat.continuous->advance(HomeModel::itemPoll);
    }
    ASSERT_TRUE(spinUntil([&] { return never->done; }));
    EXPECT_FALSE(*never->value);

    // A wait still polling when the model goes ends with it, cancelled, and never reads the
    // model again.
    auto gone = watch(h.model->waitForItem("gone"));
    h.chat.continuous->advance(HomeModel::itemPoll);
    EXPECT_FALSE(gone->done);
    h.model.reset();
    ASSERT_TRUE(spinUntil([&] { return gone->done; }));
    EXPECT_FALSE(gone->value);
    EXPECT_TRUE(gone->error);
    h.chat.continuous->advance(HomeModel::itemPoll * HomeModel::itemAttempts);
}

TEST(HomeModelTest, RepliesAndEdits) {
    const std::string withFiles = "old text\n📎 attachments/x/a.png\n📎 attachments/x/b.png";
    HomeHarness h(holding({chatRecord("a", {user("m1", withFiles)})}));
    auto& model = *h.model;
    h.chat.pushSnapshot(stateOf({chatSummary("a")}), {chatRecord("a", {user("m1", withFiles)})});
    const auto item = h.itemOf("a");

    model.setReplyDraft("a", " \n ");
    EXPECT_FALSE(*await(model.reply(item, chat::PresentedIn::home)).value);
    EXPECT_EQ(model.drafts().at("a"), " \n ");

    model.startEditing("m1", "draft edit", item);
    model.setReplyDraft("a", "  hello\n there\n");
    EXPECT_TRUE(*await(model.reply(item, chat::PresentedIn::home)).value);
    EXPECT_EQ(model.drafts().at("a"), "");
    EXPECT_FALSE(model.editing().contains("a"));
    auto sent = h.chat.requests("chat.send");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("text").as_string(), "hello\n there");

    // An edit keeps the replaced message's files.
    model.startEditing("m1", "   ", item);
    EXPECT_TRUE(*await(model.sendEdit(item)).value);
    auto edits = h.chat.requests("chat.editMessage");
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].at("text").as_string(), "📎 attachments/x/a.png\n📎 attachments/x/b.png");

    // Without a chat: nothing goes out.
    model.startEditing("m1", "", item);
    EXPECT_FALSE(*await(model.sendEdit(item)).value);
    EXPECT_TRUE(model.editing().contains("a"));
}

TEST(HomeModelTest, AReplyOrEditOfAnItemWithoutAChatKeepsItsTextAndSaysWhy) {
    HomeHarness h(holding({chatRecord("a", {user("m1", "hello")})}));
    auto& model = *h.model;
    h.chat.pushSnapshot(stateOf({chatSummary("a")}), {chatRecord("a", {user("m1", "hello")})});
    auto item = h.itemOf("a");
    item.chatID.reset();
    QSignalSpy reasons(&model, &HomeModel::unsentReasonChanged);

    model.setReplyDraft("a", "my reply");
    EXPECT_FALSE(*await(model.reply(item, chat::PresentedIn::home)).value);
    EXPECT_EQ(model.drafts().at("a"), "my reply");
    model.startEditing("m1", "my edit", item);
    EXPECT_FALSE(*await(model.sendEdit(item)).value);
    ASSERT_TRUE(model.editing().contains("a"));
    EXPECT_EQ(model.editing().at("a").text, "my edit");
    EXPECT_EQ(model.unsentReason(),
              "This thread has no chat yet, so a reply can’t be sent. Your text is kept.");
    EXPECT_EQ(reasons.count(), 1) << "told once, not again for the same reason";
    EXPECT_TRUE(h.chat.requests("chat.send").empty());
    EXPECT_TRUE(h.chat.requests("chat.editMessage").empty());

    // A reply that goes out clears the reason.
    EXPECT_TRUE(*await(model.reply(h.itemOf("a"), chat::PresentedIn::home)).value);
    EXPECT_EQ(model.unsentReason(), "");
    EXPECT_EQ(model.drafts().at("a"), "");
}

TEST(HomeModelTest, StartingANewChatOpensItsThread) {
    HomeHarness h;
    auto& model = *h.model;
    model.setSearchText("query");
    model.setFilters(HomeFilters{.results = true});
    model.setDraft("  first message ");
    await(model.start(chat::PresentedIn::home));
    EXPECT_EQ(model.draft(), "");
    EXPECT_EQ(model.searchText(), "");
    EXPECT_FALSE(model.filters().results);
    ASSERT_TRUE(model.selectedID());
    EXPECT_TRUE(model.selectedID()->starts_with("chat_"));
    EXPECT_TRUE(model.showsThread());
    EXPECT_EQ(model.navigationTargetID(), model.selectedID());

    std::string queuedID;
    model.setDraft("second");
    await(model.start(chat::PresentedIn::peek, [&](const std::string& id) { queuedID = id; }));
    EXPECT_TRUE(queuedID.starts_with("chat_"));
    EXPECT_NE(model.selectedID(), queuedID);
}

TEST(HomeModelTest, ArchivingOffersUndoForEightSeconds) {
    HomeHarness h;
    auto& model = *h.model;
    h.chat.pushSnapshot(stateOf({chatSummary("a"), chatSummary("b")}));
    model.openThread(h.itemOf("a"));
    model.toggleHidden(h.itemOf("a"));
    EXPECT_FALSE(model.showsThread());
    ASSERT_TRUE(model.undo());
    EXPECT_EQ(model.undo()->text, "Archived");
    EXPECT_TRUE(model.isHidden(h.itemOf("a")));

    h.chat.continuous->advance(std::chrono::seconds(5));
    model.toggleHidden(h.itemOf("b"));
    const auto second = model.undo()->id;
    h.chat.continuous->advance(std::chrono::seconds(4));
    ASSERT_TRUE(model.undo());
    EXPECT_EQ(model.undo()->id, second);
    h.chat.continuous->advance(std::chrono::seconds(4));
    EXPECT_FALSE(model.undo());

    // Unarchiving offers nothing; performing an offer unarchives.
    model.toggleHidden(h.itemOf("b"));
    EXPECT_FALSE(model.undo());
    model.toggleHidden(h.itemOf("a"));
    model.toggleHidden(h.itemOf("a"));
    model.performUndo();
    EXPECT_FALSE(model.undo());
    EXPECT_FALSE(model.isHidden(h.itemOf("a")));
}

// After a change of account the previous user's offer and delete confirmation must not act on
// their chat in the new session.
TEST(HomeModelTest, ResetDropsTheUndoOfferAndTheDeleteConfirmation) {
    HomeHarness h;
    auto& model = *h.model;
    h.chat.pushSnapshot(stateOf({chatSummary("a")}));
    model.toggleHidden(h.itemOf("a"));
    model.setDeleting(h.itemOf("a"));
    model.setReplyDraft("a", "draft");
    model.setSearchText("x");
    ASSERT_TRUE(model.undo());

    QSignalSpy undoChanged(&model, &HomeModel::undoChanged);
    QSignalSpy deletingChanged(&model, &HomeModel::deletingChanged);
    model.reset();
    EXPECT_FALSE(model.undo());
    EXPECT_FALSE(model.deleting());
    EXPECT_EQ(undoChanged.count(), 1);
    EXPECT_EQ(deletingChanged.count(), 1);
    EXPECT_TRUE(model.drafts().empty());
    EXPECT_EQ(model.searchText(), "");

    model.performUndo();
    h.chat.drain();
    EXPECT_EQ(h.chat.received("chat.hide"), 1u);
}

TEST(HomeModelTest, DeletingChatsAndMessages) {
    HomeHarness h(holding({chatRecord("a", {}), chatRecord("b", {})}));
    auto& model = *h.model;
    await(h.chat.model->load());
    ASSERT_TRUE(spinUntil([&] { return model.items().size() == 2; }));
    model.openThread(h.itemOf("a"));
    model.setReplyDraft("a", "draft");
    model.setReplyDraft("b", "other");
    await(model.deleteItem(h.itemOf("a")));
    EXPECT_FALSE(model.showsThread());
    EXPECT_FALSE(model.drafts().contains("a"));
    EXPECT_TRUE(model.drafts().contains("b"));

    // A refused message deletion still ends the edit of that message.
    model.startEditing("missing", "text", h.itemOf("b"));
    const auto outcome = await(model.deleteMessage("missing", h.itemOf("b")));
    EXPECT_FALSE(model.editing().contains("b"));
    (void)outcome;

    // Items without a chat are ignored without error.
    const auto meeting = HomeItem::of(meetingAt("m"));
    EXPECT_FALSE(await(model.deleteItem(meeting)).error);
}

TEST(HomeModelTest, LogWording) {
    HomeHarness h;
    auto& model = *h.model;
    auto s = chatSummary("s", "2026-03-01T10:00:00Z");
    s.suggestionUpdatedAt = "2026-03-01T09:00:00Z";
    contracts::RevisionEntry r1;
    r1.kind = FluffyKind::suggestion;
    r1.revision = 3;
    r1.title = "Third";
    r1.createdAt = "2026-03-01T09:30:00Z";
    auto r2 = r1;
    r2.revision = 1;
    r2.title = "First";
    r2.createdAt = "2026-03-01T09:00:00Z";
    auto r3 = r1;
    r3.revision = 2;
    r3.title = "Second";
    r3.createdAt = "2026-03-01T09:10:00Z";
    contracts::RevisionEntry run;
    run.kind = FluffyKind::execution;
    run.executionId = "x1";
    run.status = ExecutionStatus::failed;
    run.error = "Timeout";
    run.createdAt = "2026-03-01T09:40:00Z";
    run.completedAt = "2026-03-01T09:45:00Z";
    s.entries = {r1, r2, r3, run};
    s.textedAt = {"2026-03-01T09:00:00Z"};
    s.engagements = {contracts::ChatEngagement{"2026-03-01T09:00:00Z",
                                               contracts::ChatEngagementKind::replied, "ok"}};
    auto asking = thread(ThreadPhase::needsInput);
    asking.inputRequest = question("q");
    asking.inputRequest->access = contracts::OperationPoint::gmail;
    asking.inputRequest->askedAt = "2026-03-01T09:50:00Z";
    h.chat.pushSnapshot(stateOf({s}, {{"s", asking}}));
    h.setSuggestions(std::vector{suggestionRecord("s", contracts::SuggestionPhase::rejected)});

    const auto item = h.itemOf("s");
    std::vector<std::string> kinds;
    for (const auto& line : model.echoes(item)) {
        kinds.push_back(line.echo.kind());
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"replied", "sentToPhone", "revised", "revised",
                                               "failed", "needsAccess", "dismissed"}));
    EXPECT_EQ(model.listedAt(item), homeDate("2026-03-01T11:00:00Z"));
    EXPECT_EQ(model.logTitle(item), "Third");
    EXPECT_FALSE(model.revisedSinceRun(item));
    EXPECT_EQ(model.sentMessage(item), std::nullopt);
    EXPECT_FALSE(model.isUpcoming(item));
    const auto latest = model.latestExecutionActivity(item);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->failure(), "Couldn\u2019t complete " + latest->label + ". Timeout");

    // A requested run comes before the recorded ones and counts as running.
    h.setRunRequests({{"s", HomeRunRequest{"r1", "2026-03-01T12:00:00Z", std::nullopt}}});
    EXPECT_EQ(model.latestExecutionActivity(item)->id, "execution_r1");
    EXPECT_TRUE(model.isRunning(item));
}

TEST(HomeModelTest, CardErrors) {
    HomeHarness h(R"({"chat": {"agent": false, "refuseSend": "Quota reached."}})");
    auto& model = *h.model;
    h.chat.pushSnapshot(stateOf({chatSummary("a")}));
    model.setReplyDraft("a", "hello");
    EXPECT_FALSE(*await(model.reply(h.itemOf("a"), chat::PresentedIn::home)).value);
    EXPECT_EQ(model.overlayError(h.itemOf("a")), "Not sent: Quota reached.");
    EXPECT_EQ(model.overlayError(HomeItem::of(meetingAt("m"))), std::nullopt);
}
