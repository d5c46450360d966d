// The pointer overlay in the session: the host's live suggestions reach it, the paused
// reminder takes the pointer unless a walkthrough moment is on screen, its "turn on" resumes
// recording or shows the Home, a sign-out clears the pointer, and the overlay host exists only
// for a ready session whose setup is complete, and the dock's keys go back to the apps and the
// in-situ marks leave the screen on every way out of the session.

#include "Torvane/capture/ScreenPausedReminder.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/home/log/HomeLogRules.h"
#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "Torvane/insitu/overlay/InSituPanel.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/overlays/dock/AmbientDockOverlay.h"
#include "Torvane/overlays/pointer/CursorInteractionModel.h"
#include "Torvane/session/SessionOverlays.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/input/DockKeyGrab.h"
#include "platform/input/InputEventSource.h"
#include "platform/input/PointerMotionSource.h"
#include "platform/permissions/PermissionChecks.h"
#include "tests/Torvane/overlays/dock/RecordingDockWindow.h"
#include "tests/Torvane/overlays/pointer/RecordingPanel.h"
#include "tests/Torvane/session/SessionTest.h"

#include <QCursor>

using namespace torvane::session;
using namespace torvane::session::testing;

namespace {

std::string liveSuggestion(const std::string& id) {
    return R"({"type":"suggestion.shown","suggestion":{"createdAt":"2026-03-01T09:00:00Z","id":")" +
           id +
           R"(","message":"Book the room for Thursday.","operationPoint":"google_calendar",)"
           R"("shortLabel":"Book room","state":{"canRun":true,"close":"reject","kind":"offer",)"
           R"("phase":"shown"},"title":"Book the room","updatedAt":"2026-03-01T10:00:00Z"}})";
}

} // namespace

TEST_F(SessionTest, ALiveSuggestionReachesThePointerAndASignOutClearsIt) {
    auto& s = startSignedIn();
    ASSERT_EQ(s.phase(), AppPhase::ready);
    push({liveSuggestion("s1")});
    ASSERT_TRUE(s.cursor()->isInvoked());
    EXPECT_EQ(s.cursor()->activeChatID(), "s1");
    EXPECT_EQ(s.cursor()->suggestion().title, "Book the room");

    probe().resetUserState();
    EXPECT_FALSE(s.cursor()->isInvoked());
    await(s.shutdown());
}

TEST_F(SessionTest, ThePausedReminderTakesThePointerUnlessAWalkthroughMomentShows) {
    auto& s = startSignedIn();
    bool moment = true;
    s.walkthrough.hasMoment = [&moment] { return moment; };
    EXPECT_FALSE(s.pausedReminder().remind());
    EXPECT_FALSE(s.cursor()->isInvoked());
    moment = false;
    EXPECT_TRUE(s.pausedReminder().remind());
    EXPECT_TRUE(s.cursor()->remindsToTurnOn());
    // It never replaces an item.
    EXPECT_FALSE(s.pausedReminder().remind());
    s.walkthrough.hasMoment = [] { return false; };
    await(s.shutdown());
}

TEST_F(SessionTest, TurningOnResumesRecordingWithBothPermissionsElseShowsTheHome) {
    auto* permissions = torvane::platform::desktopBackends().simulatedPermissions;
    ASSERT_TRUE(permissions);
    for (const bool granted : {true, false}) {
        SCOPED_TRACE(granted);
        SessionHarness h(sourceDir());
        permissions->setScreenCapture(granted);
        auto s = startSignedIn(h, "{}");
        ASSERT_EQ(s->phase(), AppPhase::ready);
        const auto starts = sentParams(*s, "recorder.start").size();
        const auto homes = s->homeRequests();
        s->cursor()->onTurnOn();
        if (granted) {
            EXPECT_TRUE(
                spinUntil([&] { return sentParams(*s, "recorder.start").size() > starts; }));
            EXPECT_EQ(s->homeRequests(), homes);
        } else {
            EXPECT_EQ(s->homeRequests(), homes + 1);
        }
        await(s->shutdown());
    }
    permissions->setScreenCapture(true);
}

TEST_F(SessionTest, TheOverlayHostExistsOnlyWhileReadyAndSetUp) {
    using namespace torvane::overlays;
    harness.defaults.set("hasCompletedOnboarding", true);
    auto& s = startSignedIn();
    torvane::platform::input::SimulatedPointerMotionSource motion;
    PointerDevice pointer(motion, harness.defaults);
    torvane::overlays::testing::RecordingPanel* panel = nullptr;
    int made = 0;
    SessionOverlays overlays(s, pointer, [&] {
        ++made;
        return torvane::overlays::testing::recordingCard(s.home()->analytics(), panel);
    });
    ASSERT_TRUE(overlays.host());
    EXPECT_EQ(made, 1);

    // A live suggestion reaches the card's panel as the icon at the pointer.
    push({liveSuggestion("s1")});
    ASSERT_TRUE(s.cursor()->isInvoked());
    ASSERT_FALSE(panel->shown.empty());
    EXPECT_EQ(panel->shown.back().content, CursorOverlayPanel::Content::icon);

    // Setup started over: the host and its card go.
    await(s.replaySetup());
    EXPECT_FALSE(overlays.host());
    probe().resetUserState();
    await(s.shutdown());
    EXPECT_FALSE(overlays.host());
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(SessionOverlays::shows(AppPhase::ready, true));
    for (const auto phase : {AppPhase::starting, AppPhase::signedOut, AppPhase::needsInvite,
                             AppPhase::needsPairing, AppPhase::failed}) {
        EXPECT_FALSE(SessionOverlays::shows(phase, true));
    }
    EXPECT_FALSE(SessionOverlays::shows(AppPhase::ready, false));
}

TEST_F(SessionTest, TheShortcutsLiveWithTheOverlayHostAndHoldTheRightButtonOnlyForTheIcon) {
    using namespace torvane::overlays;
    using torvane::platform::input::SimulatedRightButtonGrab;
    const auto& desktop = torvane::platform::desktopBackends();
    const bool trusted = desktop.simulatedPermissions->accessibilityGranted();
    desktop.simulatedPermissions->setAccessibility(true);
    harness.defaults.set("hasCompletedOnboarding", true);
    auto& s = startSignedIn();
    torvane::platform::input::SimulatedPointerMotionSource motion;
    PointerDevice pointer(motion, harness.defaults);
    torvane::overlays::testing::RecordingPanel* panel = nullptr;
    auto& tap = torvane::capture::InputEventTap::shared();
    const auto listeners = tap.subscriberCount();
    auto& grab = *desktop.simulatedRightButtonGrab;
    SessionOverlays overlays(s, pointer, [&] {
        return torvane::overlays::testing::recordingCard(s.home()->analytics(), panel);
    });
    ASSERT_TRUE(overlays.monitor());
    EXPECT_TRUE(overlays.monitor()->monitor().started());
    EXPECT_EQ(tap.subscriberCount(), listeners + 1);
    EXPECT_FALSE(grab.grabbed()) << "nothing at the pointer";

    // The icon up: the right button is caught; Escape from the desktop's listener dismisses the
    // icon, and the button goes back to the apps. (Opening the card needs fonts, which this
    // program's application lacks: the overlays' tests open it by a right click.)
    push({liveSuggestion("s1")});
    ASSERT_TRUE(s.cursor()->isInvoked());
    EXPECT_TRUE(grab.grabbed());
    torvane::platform::input::InputEvent escape;
    escape.type = torvane::platform::input::InputEventType::keyDown;
    escape.keysym = CursorInteractionMonitor::escapeKeysym;
    ASSERT_TRUE(desktop.simulatedInputListener->post(escape));
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.cursor()->isInvoked());
    EXPECT_FALSE(grab.grabbed());
    EXPECT_EQ(grab.press(), SimulatedRightButtonGrab::Receiver::app);
    grab.release();

    // Setup started over: the shortcuts go with the host and give everything back.
    push({liveSuggestion("s2")});
    EXPECT_TRUE(grab.grabbed());
    await(s.replaySetup());
    EXPECT_FALSE(overlays.monitor());
    EXPECT_FALSE(grab.grabbed());
    EXPECT_EQ(tap.subscriberCount(), listeners);
    probe().resetUserState();
    await(s.shutdown());
    desktop.simulatedPermissions->setAccessibility(trusted);
}

TEST_F(SessionTest, EveryWayOutOfTheSessionGivesTheDockKeysBack) {
    using namespace torvane::overlays;
    const auto& desktop = torvane::platform::desktopBackends();
    const bool trusted = desktop.simulatedPermissions->accessibilityGranted();
    desktop.simulatedPermissions->setAccessibility(true);
    struct Way {
        const char* what;
        std::function<void(AppSession&)> leave;
    };
    const std::vector<Way> ways = {
        {"a sign-out", [](AppSession& s) { await(s.signOut()); }},
        {"the host's exit",
         [this](AppSession& s) {
             run(R"([{"exit":1}])");
             ASSERT_TRUE(spinUntil([&] { return s.phase() == AppPhase::failed; }));
         }},
        // The app's quit: the keys go before anything is torn down.
        {"the quit",
         [](AppSession&) {
             QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit");
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        harness.defaults.set("hasCompletedOnboarding", true);
        auto& s = startSignedIn();
        torvane::platform::input::SimulatedPointerMotionSource motion;
        PointerDevice pointer(motion, harness.defaults);
        torvane::overlays::testing::RecordingPanel* panel = nullptr;
        torvane::platform::input::SimulatedDockKeyGrab grab;
        torvane::overlays::testing::RecordingDockWindow* rail = nullptr;
        SessionOverlays overlays(
            s, pointer,
            [&] { return torvane::overlays::testing::recordingCard(s.home()->analytics(), panel); },
            nullptr,
            [&](AmbientDockModel& model) {
                AmbientDockOverlay::Dependencies deps;
                deps.keyGrab = &grab;
                deps.screens = [] {
                    return std::vector<AmbientDockScreen>{{0, QRectF(0, 0, 1440, 875)}};
                };
                deps.makeWindow = [&](std::unique_ptr<QQuickItem>, bool card) {
                    auto w = std::make_unique<torvane::overlays::testing::RecordingDockWindow>();
                    if (!card) {
                        rail = w.get();
                    }
                    return w;
                };
                return std::make_unique<AmbientDockOverlay>(model, std::move(deps));
            });
        ASSERT_TRUE(overlays.host());
        auto& dock = *s.dock();
        if (!dock.isVisible()) {
            dock.toggle(torvane::contracts::DockToggleTrigger::menuBar);
        }
        ASSERT_TRUE(spinUntil([&] { return rail && rail->shown; }));
        // The pointer on the rail, a click into it: the keys are held from the apps.
        QCursor::setPos(rail->at.center().toPoint());
        dock.setRailHovered(true);
        torvane::platform::input::InputEvent click;
        click.type = torvane::platform::input::InputEventType::leftMouseDown;
        ASSERT_TRUE(desktop.simulatedInputListener->post(click));
        ASSERT_TRUE(spinUntil([&] { return grab.grabbed(); }));

        way.leave(s);
        EXPECT_FALSE(grab.grabbed());
        EXPECT_EQ(grab.press({torvane::platform::input::DockKey::down, false}),
                  torvane::platform::input::SimulatedDockKeyGrab::Receiver::app);
        QCursor::setPos(0, 0);
        probe().resetUserState();
        await(s.shutdown());
    }
    desktop.simulatedPermissions->setAccessibility(trusted);
}

TEST_F(SessionTest, EveryWayOutOfTheSessionTakesTheInSituMarksDown) {
    using torvane::insitu::InSituPanel;
    struct Way {
        const char* what;
        std::function<void(AppSession&)> leave;
    };
    const std::vector<Way> ways = {
        {"a sign-out", [](AppSession& s) { await(s.signOut()); }},
        {"the host's exit",
         [this](AppSession& s) {
             run(R"([{"exit":1}])");
             ASSERT_TRUE(spinUntil([&] { return s.phase() == AppPhase::failed; }));
         }},
        {"the quit",
         [](AppSession&) {
             QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit");
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        auto& s = startSignedIn();
        auto& overlay = *s.inSitu();
        EXPECT_EQ(overlay.dockHop(), s.dockHop());
        // An Ask over a window the window list does not number, so that nothing hides it.
        torvane::contracts::JustInTimeSuggestion suggestion;
        suggestion.id = "s1";
        suggestion.shortLabel = "Reply";
        s.justInTime()->mark({{suggestion, "anchor", false}}, std::nullopt);
        s.justInTime()->setAsked(true);
        torvane::insitu::InSituWindow window;
        window.frame = {0, 0, 1000, 800};
        overlay.begin(window);
        overlay.place("s1", {QRectF(100, 100, 80, 14)});
        ASSERT_EQ(overlay.notes().size(), 1u);
        QPointer<InSituPanel> note = overlay.notes().at("s1").get();
        ASSERT_TRUE(note->isVisible());

        way.leave(s);
        EXPECT_FALSE(overlay.isMarking());
        EXPECT_TRUE(overlay.notes().empty());
        EXPECT_TRUE(!note || !note->isVisible()) << "a panel stayed on screen";
        spinUntil([&] { return !note; });
        EXPECT_FALSE(note) << "a retired panel was never closed";
        probe().resetUserState();
        await(s.shutdown());
    }
}

TEST_F(SessionTest, TheDockTakesTheShortcutsTheLogsDismissalAndGivesTheLogItsCardText) {
    using namespace torvane::overlays;
    using torvane::contracts::DockToggleTrigger;
    harness.defaults.set("hasCompletedOnboarding", true);
    auto& s = startSignedIn();
    torvane::platform::input::SimulatedPointerMotionSource motion;
    PointerDevice pointer(motion, harness.defaults);
    torvane::overlays::testing::RecordingPanel* panel = nullptr;
    SessionOverlays overlays(s, pointer, [&] {
        return torvane::overlays::testing::recordingCard(s.home()->analytics(), panel);
    });
    auto* dock = s.dock();
    ASSERT_TRUE(dock);

    // A chat of the last half hour, idle, with its reply: the rail lists it.
    torvane::contracts::ChatSnapshot state;
    torvane::contracts::ChatSummary chat;
    chat.id = "c1";
    chat.title = "Trip";
    chat.createdAt = "2026-05-28T20:00:00Z";
    chat.updatedAt = "2026-05-28T20:10:00Z";
    state.chats = {chat};
    push({R"({"type":"chat.updated","update":{"chats":[],"snapshot":)" +
          torvane::runtime::JSONValue::encode(state).text() + "}}"});
    ASSERT_TRUE(spinUntil([&] { return dock->items().size() == 1; }));

    // The Command double tap hides and shows the dock; Escape closes its open card.
    overlays.dockShortcuts().toggle();
    EXPECT_FALSE(dock->isVisible());
    overlays.dockShortcuts().toggle();
    EXPECT_TRUE(dock->isVisible());
    dock->pin("c1");
    ASSERT_EQ(dock->openItemIDText(), "c1");
    overlays.dockShortcuts().dismissOpenItem();
    EXPECT_EQ(dock->openItemIDText(), "");
    ASSERT_TRUE(spinUntil([&] { return sentParams("analytics.track").size() >= 3; }));
    const auto tracked = sentParams("analytics.track");
    EXPECT_EQ(tracked[0].text(),
              R"({"event":"dock_toggled","trigger":"modifier_double_tap","visible":false})");
    EXPECT_EQ(tracked[2].text(),
              R"({"event":"overlay_dismissed","chatId":"c1","method":"escape","surface":"dock"})");

    // The log's card reads its text from the dock, and its "Dismiss thread" hides the row
    // with the rail's version, which the store keeps.
    torvane::home::HomeLogSources sources;
    sources.install(*s.home());
    const auto item = *s.home()->item("c1");
    EXPECT_EQ(sources.dockDetail(item), dock->detailMessage("c1").toStdString());
    ASSERT_TRUE(sources.railDismissal);
    const auto version = sources.railDismissal(item).version;
    ASSERT_TRUE(version);
    sources.hideActivity(item, *version);
    EXPECT_TRUE(dock->items().empty());
    EXPECT_EQ(s.dismissals()->versions().at("c1"), *version);
    probe().resetUserState();
    await(s.shutdown());
}

TEST_F(SessionTest, TheSessionsDockHopAsksTheDockAndTellsItOfEachArrival) {
    using torvane::contracts::DockToggleTrigger;
    harness.defaults.set("hasCompletedOnboarding", true);
    auto& s = startSignedIn();
    auto* dock = s.dock();
    auto* hop = s.dockHop();
    ASSERT_TRUE(dock && hop);

    // A filling hop into a chat tells the dock at once which row it comes to.
    ASSERT_TRUE(hop->begin("c1", std::string("c1"), true));
    EXPECT_EQ(dock->arrivingChatID(), std::optional<std::string>("c1"));
    EXPECT_TRUE(dock->arrivalFills());
    EXPECT_TRUE(hop->isDockShown());

    // Hidden, the dock has nowhere to land: the dot fades in place and the row is not filled.
    dock->toggle(DockToggleTrigger::menuBar);
    EXPECT_FALSE(hop->isDockShown());
    EXPECT_FALSE(hop->dockLanding("c1"));
    hop->hop("c1", "c1");
    hop->show("c1", {200, 200});
    EXPECT_TRUE(hop->isHopping());
    harness.timers->advance(std::chrono::milliseconds(700));
    EXPECT_FALSE(hop->isBusy());
    EXPECT_FALSE(dock->arrivingChatID());
    EXPECT_FALSE(dock->arrivalFills());
}
