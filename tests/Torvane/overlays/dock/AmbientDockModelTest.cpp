// The dock's model on the Home of the stand-in host's link: which rows the rail lists and when
// it changes them, attention that shows a hidden dock, hovering and pinning on time moved by
// hand, dismissals that hold across a restart, a refused rejection that reopens its card,
// archiving, asking, meetings through a recorder of the test's own, and the landing of a card
// flying into a row.

#include "Torvane/overlays/dock/AmbientDockModel.h"

#include "Torvane/home/log/HomeLogDismissals.h"
#include "tests/Torvane/overlays/OverlaysHarness.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::overlays;
using namespace torvane::overlays::testing;
using contracts::DockToggleTrigger;
using contracts::ThreadPhase;
using home::HomeItem;
using namespace std::chrono_literals;

namespace {

class Recorder final : public DockRecorder {
public:
    State state() const override { return now; }
    void promptShown() override { ++prompts; }
    State now = State::idle;
    int prompts = 0;
};

// Chats c1 (newest) to cN, each updated a minute before the one above it.
std::vector<contracts::ChatSummary> chats(int n) {
    std::vector<contracts::ChatSummary> out;
    for (int i = 1; i <= n; ++i) {
        char updated[32];
        std::snprintf(updated, sizeof updated, "2026-03-01T10:%02d:00Z", 60 - i);
        out.push_back(chatSummary("c" + std::to_string(i), updated));
    }
    return out;
}

ThreadState waitingOn(std::string request) {
    auto t = thread(ThreadPhase::needsInput, contracts::ThreadKind::execution);
    t.inputRequest = question(std::move(request));
    return t;
}

class DockHarness : public OverlaysHarness {
public:
    explicit DockHarness(const std::string& scenario = R"({"chat": {"agent": false}})")
        : OverlaysHarness(scenario) {
        // An hour after the chats' last change: nothing has aged yet.
        chat.clock.set(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + 11h);
    }
    ~DockHarness() { dock.reset(); }

    void make() {
        dock.reset();
        store = std::make_unique<home::HomeLogDismissals>(chat.defaults);
        AmbientDockModel::Dependencies deps;
        deps.dismissals = store.get();
        deps.defaults = &chat.defaults;
        deps.timers = timers;
        deps.minuteTimers = minutes;
        deps.clock = &chat.clock;
        deps.isMouseButtonDown = [this] { return buttonDown; };
        dock = std::make_unique<AmbientDockModel>(*model, &recorder, deps);
        dock->isPointerInsideRail = [this] { return insideRail; };
        dock->isPointerInsideDock = [this] { return insideRail || insideCard; };
        dock->isPointerInsideDetail = [this] { return insideCard; };
        dock->onOpenHome = [this] { ++homeOpened; };
        dock->onAsk = [this](bool toggles) { asks.push_back(toggles); };
    }
    void hold(std::vector<contracts::ChatSummary> list,
              std::map<std::string, ThreadState> threads = {}) {
        chat.pushSnapshot(stateOf(std::move(list), std::move(threads)));
        settle();
    }
    // Runs the refresh the changes scheduled for the turn.
    void settle() { QCoreApplication::processEvents(); }
    void wait(std::chrono::milliseconds by) {
        timers->advance(by);
        settle();
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const auto& row : dock->items()) {
            out.push_back(row.id());
        }
        return out;
    }
    std::string open() const { return dock->openItemIDText().toStdString(); }
    // The interface events, once `count` of them reached the host.
    std::vector<std::string> events(std::size_t count) {
        EXPECT_TRUE(chat.waitFor("analytics.track", count));
        return interfaceEvents();
    }

    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    std::shared_ptr<runtime::ManualTimerSource> minutes =
        std::make_shared<runtime::ManualTimerSource>();
    std::unique_ptr<home::HomeLogDismissals> store;
    Recorder recorder;
    std::unique_ptr<AmbientDockModel> dock;
    bool insideRail = false;
    bool insideCard = false;
    bool buttonDown = false;
    int homeOpened = 0;
    std::vector<bool> asks;
};

using Rows = std::vector<std::string>;

} // namespace

TEST(AmbientDockModel, TheRailListsFourByTheRulesAndIsAssignedOnlyWhenARowWouldLookDifferent) {
    DockHarness h;
    h.make();
    h.hold(chats(6));
    EXPECT_EQ(h.rows(), (Rows{"c1", "c2", "c3", "c4"}));
    const auto assigned = h.dock->counts().assignments;
    const auto refreshes = h.dock->counts().refreshes;

    // A rebuild that finds the same rows hands nothing to the views.
    QSignalSpy rowsChanged(h.dock->itemList(), &QAbstractItemModel::dataChanged);
    h.dock->refreshItems();
    EXPECT_EQ(h.dock->counts().assignments, assigned);
    EXPECT_EQ(rowsChanged.count(), 0);
    // Many changes in one turn: one rebuild.
    for (int i = 0; i < 3; ++i) {
        emit h.model->itemsChanged();
        emit h.chat.model->threadsChanged();
        emit h.feed->listChanged();
        emit h.executions->snapshotChanged();
    }
    EXPECT_EQ(h.dock->counts().refreshes, refreshes + 1);
    h.settle();
    EXPECT_EQ(h.dock->counts().refreshes, refreshes + 2) << "one rebuild for the turn";

    // The fifth starts waiting for an answer: it goes first, the fourth drops off.
    QSignalSpy moved(h.dock->itemList(), &QAbstractItemModel::rowsMoved);
    QSignalSpy removed(h.dock->itemList(), &QAbstractItemModel::rowsRemoved);
    h.hold(chats(6), {{"c5", waitingOn("q1")}});
    EXPECT_EQ(h.rows(), (Rows{"c5", "c1", "c2", "c3"}));
    EXPECT_EQ(removed.count(), 1) << "rows leave and arrive one by one, never all anew";

    // The walkthrough keeps its item after the chosen rows, even when the rules would not.
    h.dock->setWalkthroughItemID("c6");
    EXPECT_EQ(h.rows(), (Rows{"c5", "c1", "c2", "c3", "c6"}));
    h.dock->setWalkthroughItemID("absent");
    EXPECT_EQ(h.rows(), (Rows{"c5", "c1", "c2", "c3"})) << "an id of no item adds nothing";
}

TEST(AmbientDockModel, APinnedItemClosesWhenItGoesAndStaysWhenItOnlyFallsBehind) {
    DockHarness h;
    h.make();
    h.hold(chats(5));
    h.dock->pin("c4");
    EXPECT_EQ(h.open(), "c4");
    h.hold(chats(5), {{"c5", waitingOn("q1")}});
    EXPECT_EQ(h.rows(), (Rows{"c5", "c1", "c2", "c3"}));
    EXPECT_EQ(h.open(), "c4") << "fifth, but still visible: its card stays";

    auto fewer = chats(5);
    fewer.erase(fewer.begin() + 3);
    h.hold(fewer, {{"c5", waitingOn("q1")}});
    EXPECT_EQ(h.open(), "");
    EXPECT_FALSE(h.dock->pinnedItemID());
    EXPECT_EQ(h.lastOutcome(), "other");
}

TEST(AmbientDockModel, NewAttentionShowsAHiddenDockOnceAndTheToggleReportsOneEvent) {
    DockHarness h;
    h.make();
    h.hold(chats(2));
    h.dock->toggle(DockToggleTrigger::modifierDoubleTap);
    EXPECT_FALSE(h.dock->isVisible());
    auto events = h.events(1);
    EXPECT_EQ(events.back(),
              R"({"event":"dock_toggled","trigger":"modifier_double_tap","visible":false})");

    // A listed chat asks: the dock shows itself, and the next rebuild adds nothing.
    h.hold(chats(2), {{"c2", waitingOn("q1")}});
    EXPECT_TRUE(h.dock->isVisible());
    events = h.events(2);
    EXPECT_EQ(events.back(), R"({"event":"dock_toggled","trigger":"attention","visible":true})");
    h.dock->refreshItems();
    EXPECT_TRUE(h.dock->isVisible());

    // Hidden again; a new question arrives, but the user's toggle runs before its rebuild: the
    // toggle shows the dock, with one event.
    h.dock->toggle(DockToggleTrigger::menuBar);
    {
        const QSignalBlocker unseen(h.chat.model.get());
        h.chat.pushSnapshot(stateOf(chats(2), {{"c2", waitingOn("q1")}, {"c1", waitingOn("q2")}}));
    }
    h.dock->toggle(DockToggleTrigger::menuBar);
    h.settle();
    EXPECT_TRUE(h.dock->isVisible());
    events = h.events(4);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[3], R"({"event":"dock_toggled","trigger":"menu_bar","visible":true})");

    // Hidden for the walkthrough, nothing shows it until a toggle.
    h.dock->hideForWalkthrough();
    h.hold(chats(2), {{"c2", waitingOn("q3")}, {"c1", waitingOn("q2")}});
    EXPECT_FALSE(h.dock->isVisible());
    EXPECT_FALSE(h.dock->showMeeting("c1"));
    h.dock->toggle(DockToggleTrigger::playground);
    EXPECT_TRUE(h.dock->isVisible());
    EXPECT_FALSE(h.dock->waitsForWalkthrough());
}

TEST(AmbientDockModel, HoverKeepsTheCardWhileThePointerMovesOntoItAndClosesItAfterward) {
    DockHarness h;
    h.make();
    h.hold(chats(3));
    h.dock->setRailHovered(true);
    h.dock->hover("c1");
    EXPECT_EQ(h.open(), "c1");

    // Row to card within the delay: the card reports its own item and stays.
    h.dock->endHover("c1");
    h.wait(500ms);
    h.dock->setHovered(true, "c1");
    h.wait(1000ms);
    EXPECT_EQ(h.open(), "c1");
    // Leaving the card closes it 0.6 s later.
    h.dock->setHovered(false, "c1");
    h.wait(599ms);
    EXPECT_EQ(h.open(), "c1");
    h.wait(1ms);
    EXPECT_EQ(h.open(), "");
    EXPECT_EQ(h.lastOutcome(), "hidden");

    // An exit while the pointer is still inside the rail is looked at again every 0.2 s.
    h.insideRail = true;
    h.dock->setRailHovered(false);
    h.wait(600ms);
    EXPECT_TRUE(h.dock->isRailHovered());
    h.insideRail = false;
    h.wait(200ms);
    EXPECT_FALSE(h.dock->isRailHovered());

    // Folded under the resting pointer, the rail does not reopen until the pointer leaves.
    h.insideRail = true;
    h.dock->setRailHovered(true);
    h.dock->fold();
    EXPECT_FALSE(h.dock->isRailHovered());
    h.dock->setRailHovered(true);
    EXPECT_FALSE(h.dock->isRailHovered());
    h.insideRail = false;
    h.wait(100ms);
    h.dock->setRailHovered(true);
    EXPECT_TRUE(h.dock->isRailHovered());

    // Rows while the rail is dragged open nothing.
    h.dock->setRepositioning(true);
    h.dock->hover("c2");
    EXPECT_EQ(h.open(), "");
}

TEST(AmbientDockModel, TheRowKeysStepFromTheOpenRowWithoutWrapping) {
    struct Case {
        const char* name;
        std::optional<std::string> pinned;
        std::optional<std::string> hovered;
        int step;
        std::string open;
    };
    const Case cases[] = {
        {"nothing open, next: the first row", {}, {}, 1, "c1"},
        {"nothing open, previous: the last row", {}, {}, -1, "c3"},
        {"at the last row next does nothing", {}, "c3", 1, "c3"},
        {"from a hover, next hovers the next", {}, "c1", 1, "c2"},
        {"with a pin, next moves the pin", "c1", "c3", 1, "c2"},
    };
    for (const auto& c : cases) {
        DockHarness h;
        h.make();
        h.hold(chats(3));
        if (c.hovered) {
            h.dock->hover(QString::fromStdString(*c.hovered));
        }
        if (c.pinned) {
            h.dock->pin(QString::fromStdString(*c.pinned));
        }
        h.dock->openAdjacent(c.step);
        EXPECT_EQ(h.open(), c.open) << c.name;
        if (c.pinned) {
            EXPECT_EQ(h.dock->pinnedItemID(), c.open) << c.name;
        }
    }
}

TEST(AmbientDockModel, APinnedCardReportsExpandedAndTheOutcomeItEndedWith) {
    DockHarness h;
    h.make();
    h.hold(chats(2));
    h.dock->hover("c1");
    h.dock->clickRow("c1");
    EXPECT_EQ(h.dock->pinnedItemID(), "c1");
    ASSERT_TRUE(h.dock->card());
    EXPECT_TRUE(h.dock->card()->expanded);
    h.dock->pin("c2");
    auto ended = h.ended();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].at("outcome"), "superseded");
    EXPECT_EQ(ended[0].at("expanded"), true);
    EXPECT_EQ(ended[0].at("presentedIn"), "pill");
    EXPECT_EQ(ended[0].at("chatId"), "c1");
    const auto pins = h.chat.recorded("ui_action");
    ASSERT_GE(pins.size(), 2u);
    EXPECT_EQ(pins.back().at("objectId"), "c2");
}

TEST(AmbientDockModel, EscapeClosesTheCardAndKeepsTheRow) {
    DockHarness h;
    h.make();
    h.hold(chats(2));
    h.dock->pin("c2");
    h.dock->dismissOpenItem(contracts::OverlayDismissMethod::escape);
    EXPECT_EQ(h.open(), "");
    EXPECT_EQ(h.rows(), (Rows{"c1", "c2"}));
    EXPECT_EQ(h.lastOutcome(), "escape");
    EXPECT_EQ(h.events(1).back(),
              R"({"event":"overlay_dismissed","chatId":"c2","method":"escape","surface":"dock"})");
}

TEST(AmbientDockModel, AHiddenActivityStaysAwayUntilItChangesAndAcrossARestart) {
    DockHarness h;
    h.make();
    h.hold(chats(3));
    // From the card's close control: the card's version.
    h.dock->pin("c2");
    h.dock->dismissOpenItem(contracts::OverlayDismissMethod::closeButton);
    EXPECT_EQ(h.rows(), (Rows{"c1", "c3"}));
    EXPECT_EQ(h.lastOutcome(), "close");
    // From the rail's button while running: the running form, which holds for the run.
    h.hold(chats(3), {{"c3", thread(ThreadPhase::executing)}});
    h.dock->dismissRailItem("c3");
    EXPECT_EQ(h.rows(), (Rows{"c1"}));
    EXPECT_EQ(h.store->versions().at("c3").rfind("running|", 0), 0u);

    h.make();
    EXPECT_EQ(h.rows(), (Rows{"c1"})) << "the map is read back at start";
    // The run ends: the plain version differs from the stored running one.
    h.hold(chats(3));
    EXPECT_EQ(h.rows(), (Rows{"c1", "c3"}));
    // c2 comes back once its activity moves on.
    auto moved = chats(3);
    moved[1].updatedAt = "2026-03-01T10:59:30Z";
    h.hold(moved);
    EXPECT_EQ(h.rows(), (Rows{"c2", "c1", "c3"}));
}

TEST(AmbientDockModel, ARefusedRejectionReopensItsCardPinnedWithTheError) {
    DockHarness h(
        R"({"chat": {"agent": false}, "suggestions": {"refuse": {"suggestions.close": "The feed is busy."}}})");
    h.make();
    h.feedOf({offer("s1")});
    h.hold({chatSummary("s1")},
           {{"s1", thread(ThreadPhase::idle, contracts::ThreadKind::suggestion)}});
    ASSERT_EQ(h.rows(), (Rows{"s1"}));
    h.dock->pin("s1");
    h.dock->dismissOpenItem(contracts::OverlayDismissMethod::closeButton);
    EXPECT_EQ(h.lastOutcome(), "reject");
    ASSERT_TRUE(h.chat.waitFor("suggestions.close", 1));
    ASSERT_TRUE(runtime::testing::spinUntil([&] { return h.dock->pinnedItemID().has_value(); }));
    EXPECT_EQ(h.open(), "s1");
    EXPECT_EQ(h.dock->dismissalErrorText(), "The feed is busy.");
    // The next change of the card clears it.
    h.dock->closeOpenItem(OverlayOutcome::close);
    EXPECT_EQ(h.dock->dismissalErrorText(), "");
}

TEST(AmbientDockModel, ArchivingMovesToTheNeighbourAndRefusesRunningItems) {
    DockHarness h;
    h.make();
    h.hold(chats(3), {{"c1", thread(ThreadPhase::executing)}});
    h.dock->pin("c1");
    h.dock->archiveOpenItem();
    EXPECT_EQ(h.open(), "c1") << "a running item is not archived";
    h.dock->pin("c3");
    h.dock->archiveOpenItem();
    EXPECT_EQ(h.dock->pinnedItemID(), "c2") << "the last row hands over to the one before";
    EXPECT_TRUE(h.chat.waitFor("chat.hide", 1));
}

TEST(AmbientDockModel, HomeAndAskCloseTheCardFoldTheRailAndCallTheirHooks) {
    DockHarness h;
    h.make();
    h.hold(chats(2));
    h.dock->pin("c1");
    h.dock->setRailHovered(true);
    h.dock->ask("shortcut", true);
    EXPECT_EQ(h.open(), "");
    EXPECT_FALSE(h.dock->isRailHovered());
    EXPECT_EQ(h.asks, std::vector<bool>{true});
    h.dock->pin("c2");
    h.dock->openChat(h.itemOf("c2"));
    EXPECT_EQ(h.homeOpened, 1);
    EXPECT_EQ(h.lastOutcome(), "open_thread");
    std::vector<std::string> actions;
    for (const auto& p : h.chat.recorded("ui_action")) {
        actions.push_back(std::string(p.at("controlId").as_string()));
    }
    EXPECT_NE(std::find(actions.begin(), actions.end(), "ask"), actions.end());
    EXPECT_NE(std::find(actions.begin(), actions.end(), "open_home"), actions.end());
}

TEST(AmbientDockModel, TheAgeCutoffFollowsTheStoredLimitAndStandsStillWhileACardIsOpen) {
    struct Case {
        std::optional<std::string> stored;
        long secondsBack;
    };
    const Case cases[] = {{std::nullopt, 10800}, {"oneDay", 86400}, {"bogus", 10800}};
    for (const auto& c : cases) {
        DockHarness h;
        if (c.stored) {
            h.chat.defaults.set(AmbientDockModel::ageLimitKey, *c.stored);
        }
        h.make();
        const auto now =
            std::chrono::time_point_cast<std::chrono::microseconds>(h.chat.clock.now());
        EXPECT_EQ(
            std::chrono::duration_cast<std::chrono::seconds>(now - h.dock->ageCutoff()).count(),
            c.secondsBack)
            << c.stored.value_or("none");
    }

    DockHarness h;
    h.make();
    h.hold(chats(2));
    h.dock->hover("c1");
    const auto cutoff = h.dock->ageCutoff();
    h.chat.clock.advance(3 * 3600);
    h.minutes->advance(60s);
    h.settle();
    EXPECT_EQ(h.dock->ageCutoff(), cutoff) << "a tick while hovered changes nothing";
    EXPECT_EQ(h.rows(), (Rows{"c1", "c2"}));
    h.dock->setAgeLimit(PillState::AgeLimit::oneHour);
    EXPECT_EQ(h.chat.defaults.string(AmbientDockModel::ageLimitKey), "oneHour");
    EXPECT_EQ(h.rows(), Rows{}) << "a new limit moves the cutoff at once";
}

TEST(AmbientDockModel, AMeetingOfferWaitsForItsRowAndAQuestionOnlyWhileTheRailCanShowIt) {
    DockHarness h;
    h.make();
    h.hold(chats(1));
    EXPECT_TRUE(h.dock->showMeeting("m1"));
    EXPECT_EQ(h.recorder.prompts, 1) << "the offer was shown even before its row";
    EXPECT_EQ(h.dock->meetingToShow(), "m1");
    h.recorder.now = DockRecorder::State::recording;
    EXPECT_FALSE(h.dock->showMeeting("m2")) << "no row for the question";
    EXPECT_FALSE(h.dock->askingMeetingID());
    // The question of a listed item is kept on the rail.
    EXPECT_TRUE(h.dock->showMeeting("c1"));
    EXPECT_EQ(h.dock->pinnedItemID(), "c1");
    const auto refreshes = h.dock->counts().refreshes;
    h.dock->meetingQuestionEnded("other");
    EXPECT_EQ(h.dock->counts().refreshes, refreshes) << "another meeting's end does nothing";
    h.dock->meetingQuestionEnded("c1");
    EXPECT_FALSE(h.dock->askingMeetingID());
    EXPECT_FALSE(h.dock->pinnedItemID());
}

TEST(AmbientDockModel, AFlyingCardLandsOnItsRowAndFillsItOnce) {
    DockHarness h;
    h.make();
    h.hold(chats(3));
    EXPECT_FALSE(h.dock->iconLanding("c2")) << "no rail frame yet";
    h.dock->railScreenFrame = [] { return std::optional<QRectF>(QRectF(1372, 659, 52, 200)); };
    const auto landing = h.dock->iconLanding("c2");
    ASSERT_TRUE(landing);
    EXPECT_DOUBLE_EQ(landing->center.x(), 1372 + 52 - 22);
    EXPECT_DOUBLE_EQ(landing->center.y(), 659 + 61);
    EXPECT_DOUBLE_EQ(landing->opacity, 0.65);
    EXPECT_FALSE(h.dock->iconLanding("nowhere"));

    h.dock->arrive("c2", true);
    EXPECT_TRUE(h.dock->arrivalFills());
    h.dock->arrive(std::nullopt, true);
    EXPECT_EQ(h.dock->filledChatID(), "c2");
    EXPECT_EQ(h.dock->poppedChatID(), "c2");
    EXPECT_FALSE(h.dock->arrivingChatID());
    h.wait(120ms);
    EXPECT_FALSE(h.dock->poppedChatID());
    h.wait(800ms);
    EXPECT_FALSE(h.dock->filledChatID());
    h.dock->arrive(std::nullopt, false);
    EXPECT_FALSE(h.dock->filledChatID()) << "a fade fills nothing";
}

TEST(AmbientDockModel, TheRowHeightGrowsWithTheLabelsAboveTwentyPoints) {
    DockHarness h;
    h.make();
    for (const auto& [size, height] : {std::pair{13.0, 38.0}, {20.0, 38.0}, {21.0, 40.0}}) {
        h.dock->setLabelFontSize(size);
        EXPECT_EQ(h.dock->rowHeight(), height) << size;
    }
}

TEST(AmbientDockModel, AHostRunsQuestionShowsAHiddenDockWithItsChatFirstUntilAnswered) {
    DockHarness h(holding(
        {chatRecord("c1", {}), chatRecord("c2", {})},
        R"(, "runs": {"stepMs": 0, "questions": [{"id": "q1", "chatId": "c2", "question": "Which flight?"}]})"));
    h.make();
    h.dock->toggle(DockToggleTrigger::menuBar);
    ASSERT_FALSE(h.dock->isVisible());
    runtime::testing::await(h.chat.model->load());
    ASSERT_TRUE(runtime::testing::spinUntil([&] { return h.rows().size() == 2; }));
    EXPECT_EQ(h.rows(), (Rows{"c2", "c1"})) << "the waiting chat goes first";
    EXPECT_TRUE(h.dock->isVisible());
    const auto& asked = h.dock->items().front();
    EXPECT_EQ(asked.message, "Which flight?");
    EXPECT_EQ(asked.title(), "Needs input");
    EXPECT_TRUE(asked.isUnread);
    EXPECT_EQ(h.events(2).back(),
              R"({"event":"dock_toggled","trigger":"attention","visible":true})");

    // Answered: the thread works on and the question leaves the row.
    const auto request = h.chat.model->thread("c2")->inputRequest;
    ASSERT_TRUE(request);
    runtime::testing::await(h.executions->answer(*request, "c2", "The early one"));
    ASSERT_TRUE(runtime::testing::spinUntil([&] {
        h.settle();
        const auto t = h.chat.model->thread("c2");
        return t && !t->inputRequest;
    }));
    h.settle();
    EXPECT_NE(h.dock->items().front().title(), "Needs input");
}

TEST(AmbientDockModel, AnActionOnTheCardIsReportedUnlessItsControlTookItBack) {
    DockHarness h;
    h.make();
    h.hold(chats(5));
    h.dock->pin("c1");
    h.dock->cardActed("c1", OverlayOutcome::reply);
    h.dock->closeOpenItem(OverlayOutcome::close);
    EXPECT_EQ(h.lastOutcome(), "reply");
    h.dock->pin("c2");
    const auto undo = h.dock->cardActed("c2", OverlayOutcome::reply);
    undo();
    h.dock->closeDetail(h.itemOf("c1"));
    EXPECT_EQ(h.open(), "c2") << "another item's action leaves the card";
    h.dock->closeDetail(h.itemOf("c2"));
    EXPECT_EQ(h.open(), "");
    EXPECT_EQ(h.lastOutcome(), "run") << "the reply was taken back";

    // The Home's dock page asks whether the dock lists an item.
    EXPECT_TRUE(h.dock->shows(h.itemOf("c4")));
    EXPECT_FALSE(h.dock->shows(h.itemOf("c5")));
    h.dock->setWalkthroughItemID("c5");
    EXPECT_TRUE(h.dock->shows(h.itemOf("c5")));
}
