// Which device drives the pointer and which gesture the touchpad's secondary click is: the
// gesture from the touchpads' settings, the remembered device, the followers that turn watching
// on and off, and the hand-off of the listener's motions to the GUI thread.

#include "Torvane/overlays/pointer/PointerDevice.h"

#include "platform/input/PointerMotionSource.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using namespace torvane;
using namespace torvane::overlays;
using platform::input::PointerMotion;
using platform::input::SimulatedPointerMotionSource;
using platform::input::TouchpadClickMethod;

namespace {

struct Rig {
    Rig() { runtime::testing::app(); }
    QTemporaryDir dir;
    identity::UserDefaults defaults{dir.filePath("d.ini")};
    SimulatedPointerMotionSource motion;
};

// Hands over what the listener reported.
void turn() {
    QCoreApplication::processEvents();
}

} // namespace

TEST(PointerDevice, TheTouchpadsGestureFollowsItsTwoSettings) {
    struct Case {
        std::optional<std::int64_t> rightClick;
        std::int64_t corner;
        RightClickGesture gesture;
    };
    const Case cases[] = {
        {0, 2, RightClickGesture::cornerClick(true)},
        {0, 1, RightClickGesture::cornerClick(false)},
        {0, 0, RightClickGesture::twoFingerClick()},
        {1, 2, RightClickGesture::twoFingerClick()},
        {std::nullopt, 2, RightClickGesture::twoFingerClick()},
        {std::nullopt, 0, RightClickGesture::twoFingerClick()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trackpadGesture(c.rightClick, c.corner), c.gesture)
            << c.rightClick.value_or(-1) << " " << c.corner;
    }
    // The driver's settings as the two numbers: the first touchpad that tells counts.
    struct Pads {
        std::vector<TouchpadClickMethod> pads;
        TrackpadSettings settings;
    };
    const Pads pads[] = {
        {{}, {std::nullopt, 0}},         {{{true, false, false}}, {0, 2}},
        {{{true, false, true}}, {0, 1}}, {{{false, true, false}}, {1, 0}},
        {{{true, true, false}}, {1, 2}}, {{{false, false, false}, {true, false, false}}, {0, 0}},
    };
    for (const auto& p : pads) {
        EXPECT_EQ(trackpadSettings(p.pads), p.settings) << p.pads.size();
    }
    EXPECT_STREQ(RightClickGesture::text, "Right-click to open");
    EXPECT_EQ(RightClickGesture::cornerClick(true).name(), "cornerRight");
}

TEST(PointerDevice, AFirstLaunchTakesATouchpadUntilAMouseMoves) {
    Rig rig;
    PointerDevice device(rig.motion, rig.defaults);
    EXPECT_TRUE(device.usesTrackpad());
    EXPECT_EQ(device.gesture(), RightClickGesture::twoFingerClick());
    // A stored value that is no flag counts as nothing stored.
    rig.defaults.set(PointerDevice::usesTrackpadKey, std::string("mouse"));
    EXPECT_TRUE(PointerDevice(rig.motion, rig.defaults).usesTrackpad());
    rig.defaults.set(PointerDevice::usesTrackpadKey, false);
    EXPECT_FALSE(PointerDevice(rig.motion, rig.defaults).usesTrackpad());
}

TEST(PointerDevice, MotionChangesTheDeviceOnlyWhileFollowedAndWritesEachSwitchOnce) {
    Rig rig;
    rig.motion.setTouchpads({{true, false, false}});
    PointerDevice device(rig.motion, rig.defaults);
    QSignalSpy switched(&device, &PointerDevice::usesTrackpadChanged);
    QSignalSpy gesture(&device, &PointerDevice::gestureChanged);

    // Not followed: nothing listens.
    EXPECT_FALSE(rig.motion.post({4, false}));
    turn();
    EXPECT_TRUE(device.usesTrackpad());

    device.follow();
    EXPECT_TRUE(device.watching());
    // The first follower read the setting: the bottom-right corner.
    EXPECT_EQ(device.gesture(), RightClickGesture::cornerClick(true));
    ASSERT_TRUE(rig.motion.post({4, false}));
    turn();
    EXPECT_FALSE(device.usesTrackpad());
    EXPECT_EQ(device.gesture(), RightClickGesture::rightClick());
    EXPECT_EQ(rig.defaults.storedBool(PointerDevice::usesTrackpadKey), false);
    // The same device again changes nothing; the touchpad switches back.
    rig.motion.post({4, false});
    turn();
    rig.motion.post({7, true});
    turn();
    EXPECT_TRUE(device.usesTrackpad());
    EXPECT_EQ(rig.defaults.storedBool(PointerDevice::usesTrackpadKey), true);
    EXPECT_EQ(switched.count(), 2);
    EXPECT_EQ(gesture.count(), 3); // the setting, the mouse, the touchpad
}

TEST(PointerDevice, TwoFollowersKeepWatchingUntilBothLeaveAndEachFirstOneReadsTheSetting) {
    Rig rig;
    PointerDevice device(rig.motion, rig.defaults);
    device.follow();
    device.follow();
    EXPECT_EQ(rig.motion.starts(), 1);
    device.unfollow();
    EXPECT_TRUE(device.watching());
    device.unfollow();
    EXPECT_FALSE(device.watching());
    EXPECT_EQ(rig.motion.subscriberCount(), 0u);
    // A spare unfollow changes nothing.
    device.unfollow();
    EXPECT_EQ(device.followers(), 0);
    // A setting changed while nothing followed is read at the next first follower.
    rig.motion.setTouchpads({{true, false, true}});
    device.follow();
    EXPECT_EQ(device.trackpadGesture(), RightClickGesture::cornerClick(false));
    EXPECT_EQ(rig.motion.touchpadReads(), 2);
    EXPECT_EQ(rig.motion.starts(), 2);
    device.unfollow();

    // A view's follower counts while it is active.
    {
        PointerFollower follower;
        follower.setDevice(&device);
        follower.componentComplete();
        EXPECT_EQ(device.followers(), 1);
        follower.setActive(false);
        EXPECT_EQ(device.followers(), 0);
        follower.setActive(true);
        EXPECT_EQ(device.followers(), 1);
    }
    EXPECT_EQ(device.followers(), 0);
}

TEST(PointerMotionSource, ABurstOfMotionsReachesTheGuiThreadAsOneNoticeWithTheLatest) {
    Rig rig;
    std::vector<PointerMotion> seen;
    const auto id = rig.motion.subscribe([&](const PointerMotion& m) { seen.push_back(m); });
    ASSERT_TRUE(id);
    std::thread listener([&] {
        for (std::uint32_t i = 1; i <= 1000; ++i) {
            rig.motion.post({i, i % 2 == 0});
        }
    });
    listener.join();
    turn();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (PointerMotion{1000, true}));
    EXPECT_EQ(rig.motion.notices(), 1u);
    // A motion after the notice posts a new one.
    rig.motion.post({3, false});
    turn();
    EXPECT_EQ(seen.size(), 2u);
    rig.motion.unsubscribe(*id);
    EXPECT_FALSE(rig.motion.listening());

    // A listener that cannot start leaves no subscriber.
    rig.motion.setAvailable(false);
    EXPECT_FALSE(rig.motion.subscribe([](const PointerMotion&) {}));
    EXPECT_EQ(rig.motion.subscriberCount(), 0u);
}
