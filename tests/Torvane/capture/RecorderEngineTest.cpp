// The recorder engine over the simulated desktop: following the front app and its focus,
// this app's own windows, sleep and wake, a start the input tap refuses, and a disposal while
// events are still on their way.

#include "Torvane/capture/RecorderEngine.h"

#include "CaptureTestSupport.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <mutex>

using namespace torvane::capture;
using namespace torvane::capture::testing;
using torvane::platform::input::InputEvent;
using torvane::platform::input::InputEventType;
using torvane::platform::windows::ActiveWindow;
using torvane::runtime::MainThreadHandoff;
using torvane::runtime::testing::spinUntil;

namespace {

// This app's windows take the keyboard focus only in a GUI application.
class GuiApplication : public ::testing::Environment {
public:
    void SetUp() override {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "torvane-capture-tests";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
    }
};
const auto* guiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiApplication);

class RecorderEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = std::make_shared<MainThreadHandoff>(&context);
        engine = std::make_unique<RecorderEngine>(
            [this](NativeBridgeEvent e) {
                if (onEvent) {
                    onEvent();
                }
                std::lock_guard lock(mutex);
                events.push_back(std::move(e));
            },
            sim.platform(), sim.tap, home);
    }
    void TearDown() override {
        engine.reset();
        home->close();
    }

    // The events so far: type and target pid ("-" without one).
    std::vector<std::pair<std::string, std::string>> seen() {
        std::lock_guard lock(mutex);
        std::vector<std::pair<std::string, std::string>> out;
        for (auto& e : events) {
            out.emplace_back(e.type, e.target && e.target->pid ? std::to_string(*e.target->pid)
                                                               : std::string("-"));
        }
        return out;
    }
    bool waitForCount(std::size_t n) {
        return spinUntil([&] {
            std::lock_guard lock(mutex);
            return events.size() >= n;
        });
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return events.size();
    }

    // Brings an app to the front, as the window manager tells it.
    void activate(std::int32_t pid, std::uint32_t window) {
        sim.apps.setFrontmost(pid);
        sim.activeWindows.activate(ActiveWindow{window, pid});
    }

    void post(InputEventType type) {
        InputEvent e;
        e.type = type;
        e.keysym = 'a';
        e.keyCode = 38;
        e.text = "a";
        e.buttonNumber = 0;
        ASSERT_TRUE(sim.input.post(e));
    }

    QObject context;
    SimulatedCapture sim;
    std::shared_ptr<MainThreadHandoff> home;
    std::function<void()> onEvent;
    std::unique_ptr<RecorderEngine> engine;
    std::mutex mutex;
    std::vector<NativeBridgeEvent> events;
};

using SeenBridgeEvents = std::vector<std::pair<std::string, std::string>>;

} // namespace

TEST_F(RecorderEngineTest, FollowsTheFrontAppAndItsFocusFromItsMakingToItsDisposal) {
    // Before any start: another app in front, then its focus moving from field to field.
    activate(800, 41);
    ASSERT_TRUE(waitForCount(1));
    ASSERT_TRUE(spinUntil([&] { return sim.focus.observerCount() == 1; }));
    sim.focus.set(ax::FocusState{sim.element("name"), 700, false}); // not the followed app
    sim.focus.set(ax::FocusState{sim.element("pw"), 800, true});
    ASSERT_TRUE(waitForCount(2));
    activate(800, 42); // another window of the same app
    activate(800, 42); // no change
    ASSERT_TRUE(waitForCount(3));

    // This app in front: told, but its own focus is not followed.
    activate(1, 51);
    ASSERT_TRUE(waitForCount(4));
    ASSERT_TRUE(spinUntil([&] { return sim.focus.observerCount() == 0; }));
    activate(1, 52);

    activate(700, 31);
    ASSERT_TRUE(waitForCount(5));
    engine->dispose();
    EXPECT_EQ(sim.activeWindows.observerCount(), 0u);
    EXPECT_EQ(sim.focus.observerCount(), 0u);
    activate(800, 41);
    EXPECT_EQ(seen(), (SeenBridgeEvents{{"window.changed", "800"},
                            {"window.changed", "800"},
                            {"window.changed", "800"},
                            {"window.changed", "1"},
                            {"window.changed", "700"}}));
}

TEST_F(RecorderEngineTest, KeepsKeysTypedIntoThisAppsWindowsAndSleepsOnlyWhileStarted) {
    ASSERT_TRUE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()));
    sim.session.sleep(); // not started: nothing
    engine->start();
    post(InputEventType::keyDown);
    ASSERT_TRUE(waitForCount(2));
    QWindow own;
    own.show();
    own.requestActivate();
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == &own; }));
    post(InputEventType::keyDown);       // into this app's window: dropped
    post(InputEventType::leftMouseDown); // a click in the front app: sent
    ASSERT_TRUE(waitForCount(3));
    sim.session.sleep();
    sim.apps.setFrontmost(1);
    sim.session.wake(); // this app in front: dropped like its input
    sim.apps.setFrontmost(800);
    sim.session.wake();
    engine->stop();
    sim.session.sleep();
    ASSERT_TRUE(waitForCount(6));
    EXPECT_EQ(seen(), (SeenBridgeEvents{{"bridge.started", "700"},
                            {"keyboard.text_input", "700"},
                            {"mouse.click", "700"},
                            {"system.sleep", "700"},
                            {"system.wake", "800"},
                            {"bridge.stopped", "800"}}));
}

TEST_F(RecorderEngineTest, AStartTheTapRefusesLeavesNoSubscriberAndALaterOneWorks) {
    sim.input.setAvailable(false);
    try {
        engine->start();
        FAIL() << "started without an input tap";
    } catch (const RecorderEngineError& e) {
        EXPECT_EQ(e.errorCase(), RecorderEngineError::Case::unableToCreateEventTap);
        EXPECT_STREQ(e.what(), "Unable to create the input event tap. Grant Accessibility "
                               "permission and try again.");
    }
    EXPECT_FALSE(engine->started());
    EXPECT_EQ(sim.tap.subscriberCount(), 0u);
    EXPECT_FALSE(sim.tap.installed());

    sim.input.setAvailable(true);
    engine->start();
    engine->start();
    post(InputEventType::keyDown);
    engine->stop();
    engine->stop();
    ASSERT_TRUE(waitForCount(3));
    EXPECT_EQ(seen(), (SeenBridgeEvents{{"bridge.started", "700"},
                            {"keyboard.text_input", "700"},
                            {"bridge.stopped", "700"}}));
}

TEST_F(RecorderEngineTest, ADisposalWhileEventsAreOnTheirWayLosesNoneAndSendsNoneAfter) {
    // The host is slow: the first event holds the delivery queue until the disposal begins.
    std::promise<void> disposing;
    auto released = disposing.get_future().share();
    onEvent = [released] { released.wait(); };
    // Another subscriber keeps the tap running after the engine lets go of it.
    auto other = sim.tap.subscribe([](const CapturedInputEvent&) {});
    ASSERT_TRUE(other);
    engine->start();
    constexpr int presses = 100;
    for (int i = 0; i < presses; ++i) {
        post(InputEventType::keyDown);
        post(InputEventType::keyUp);
    }
    disposing.set_value();
    engine->dispose();
    const auto atDisposal = seen();
    ASSERT_EQ(atDisposal.size(), std::size_t(2 * presses + 2));
    EXPECT_EQ(atDisposal.front().first, "bridge.started");
    EXPECT_EQ(atDisposal.back().first, "bridge.stopped");
    for (int i = 0; i < presses; ++i) {
        EXPECT_EQ(atDisposal[1 + 2 * i].first, "keyboard.text_input") << i;
        EXPECT_EQ(atDisposal[2 + 2 * i].first, "keyboard.key_up") << i;
    }

    post(InputEventType::keyDown);
    activate(800, 41);
    sim.session.sleep();
    engine.reset();
    EXPECT_EQ(count(), atDisposal.size());
    sim.tap.unsubscribe(*other);
}

TEST_F(RecorderEngineTest, SnapshotsOfManyAppsShareAFewThreads) {
    // The host names the apps; a thread of their own for each one it ever named would stay
    // until the session ends.
    const auto threads = [] {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& task :
             std::filesystem::directory_iterator("/proc/self/task")) {
            ++n;
        }
        return n;
    };
    using torvane::runtime::testing::Outcome;
    using torvane::runtime::testing::watch;
    const auto before = threads();
    constexpr std::int32_t apps = 40;
    std::vector<std::shared_ptr<Outcome<NativeSnapshotResult>>> taken;
    for (std::int32_t pid = 5000; pid < 5000 + apps; ++pid) {
        taken.push_back(watch(engine->snapshot(10, NativeSnapshotTarget{std::nullopt, pid, {}})));
    }
    taken.push_back(watch(engine->snapshot(10, NativeSnapshotTarget{std::nullopt, 700, {}})));
    ASSERT_TRUE(spinUntil(
        [&] { return std::all_of(taken.begin(), taken.end(), [](auto& t) { return t->done; }); }));
    EXPECT_LE(threads() - before, SnapshotQueues::threads);
    // Each one still ran.
    EXPECT_EQ(taken.front()->errorText(), "Target application not found for pid=5000 bundleId=nil");
    EXPECT_EQ(taken[apps - 1]->errorText(),
              "Target application not found for pid=5039 bundleId=nil");
    ASSERT_FALSE(taken.back()->error) << taken.back()->errorText();
    EXPECT_EQ(taken.back()->value->target.pid, 700);
}
