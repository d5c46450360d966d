// The pointer overlay in the session: the host's live suggestions reach it, the paused
// reminder takes the pointer unless a walkthrough moment is on screen, its "turn on" resumes
// recording or shows the Home, a sign-out clears the pointer, and the overlay host exists only
// for a ready session whose setup is complete.

#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/home/log/HomeLogRules.h"
#include "Torvane/overlays/AmbientDockModel.h"
#include "Torvane/overlays/CursorInteractionModel.h"
#include "Torvane/session/SessionOverlays.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/input/PointerMotionSource.h"
#include "platform/permissions/PermissionChecks.h"
#include "tests/Torvane/overlays/RecordingPanel.h"
#include "tests/Torvane/session/SessionTest.h"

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
