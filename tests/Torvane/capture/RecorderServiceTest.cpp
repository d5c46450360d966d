// One capture session's commands and events over the simulated desktop.

#include "Torvane/capture/RecorderService.h"

#include "CaptureTestSupport.h"
#include "platform/apps/SensitiveApps.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"

#include <boost/json.hpp>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace torvane::capture;
using namespace torvane::capture::testing;
using torvane::platform::input::InputEvent;
using torvane::platform::input::InputEventType;
using torvane::runtime::MainThreadHandoff;
using torvane::runtime::testing::await;
using torvane::runtime::testing::spinUntil;

namespace {

class RecorderServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        torvane::runtime::testing::app();
        home = std::make_shared<MainThreadHandoff>(&context);
        service = std::make_unique<RecorderService>(
            [this](NativeBridgeEvent e) {
                std::lock_guard lock(mutex);
                events.push_back(std::move(e));
            },
            sim.platform(), sim.tap, home);
    }
    void TearDown() override {
        service.reset();
        home->close();
    }

    torvane::runtime::testing::Outcome<std::optional<NativeCaptureCommandResult>>
    run(const std::string& type, std::optional<std::int64_t> maxNodes = std::nullopt,
        std::optional<NativeSnapshotTarget> target = std::nullopt) {
        return await(service->handle(NativeCaptureCommand{type, maxNodes, target}));
    }

    // The events so far, written as the host receives them, without their timestamps and
    // without the "window.changed" that focus changes bring.
    std::vector<boost::json::object> received(std::size_t atLeast) {
        auto wanted = [this] {
            std::vector<NativeBridgeEvent> out;
            for (auto& e : events) {
                if (e.type != "window.changed") {
                    out.push_back(e);
                }
            }
            return out;
        };
        EXPECT_TRUE(spinUntil([&] {
            std::lock_guard lock(mutex);
            return wanted().size() >= atLeast;
        }));
        std::lock_guard lock(mutex);
        std::vector<boost::json::object> out;
        for (auto& e : wanted()) {
            auto o = torvane::contracts::encode(e).as_object();
            EXPECT_EQ(o.at("timestamp").as_string().size(), 24u) << o.at("timestamp");
            o.erase("timestamp");
            out.push_back(std::move(o));
        }
        return out;
    }

    void type(const char* text, InputEventType kind = InputEventType::keyDown,
              std::uint64_t flags = 0) {
        InputEvent e;
        e.type = kind;
        e.flags = flags;
        e.keysym = 'a';
        e.keyCode = 38;
        e.text = text;
        e.x = 120;
        e.y = 130;
        ASSERT_TRUE(sim.input.post(e));
    }

    QObject context;
    SimulatedCapture sim;
    std::shared_ptr<MainThreadHandoff> home;
    std::unique_ptr<RecorderService> service;
    std::mutex mutex;
    std::vector<NativeBridgeEvent> events;
};

} // namespace

TEST_F(RecorderServiceTest, StreamsInputBetweenStartAndStopWithKeyTextOnlyWhereAllowed) {
    EXPECT_FALSE(run("stop").error); // before any start: nothing happens
    ASSERT_FALSE(run("start").error);
    ASSERT_FALSE(run("start").error); // already recording: nothing new
    EXPECT_TRUE(sim.tap.installed());

    namespace flags = torvane::platform::input::modifierFlags;
    sim.focus.set(ax::FocusState{sim.element("name"), 700, false});
    type("A", InputEventType::keyDown, flags::shift);
    sim.focus.set(ax::FocusState{sim.element("pw"), 700, true});
    type("B", InputEventType::keyDown, flags::shift);
    type("", InputEventType::flagsChanged); // no capture event
    ASSERT_FALSE(run("stop").error);
    EXPECT_FALSE(sim.tap.installed());

    auto seen = received(4);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].at("type"), "bridge.started");
    EXPECT_EQ(seen[0].at("target").at("pid"), 700);
    EXPECT_EQ(seen[0].at("target").at("windowId"), 31);
    EXPECT_EQ(seen[1].at("type"), "keyboard.text_input");
    EXPECT_EQ(seen[1].at("point"), (boost::json::object{{"x", 120.0}, {"y", 130.0}}));
    EXPECT_EQ(seen[1].at("modifiers"), (boost::json::array{"shift"}));
    EXPECT_EQ(seen[1].at("input"), (boost::json::object{{"kind", "keyboard"},
                                                        {"keyCode", 38},
                                                        {"characters", "A"},
                                                        {"modifierFlags", flags::shift},
                                                        {"isRepeat", false},
                                                        {"eventType", "10"}}));
    // The password: its kind, time and place, and nothing that tells which key it was.
    EXPECT_EQ(seen[2].at("type"), "keyboard.text_input");
    EXPECT_FALSE(seen[2].contains("modifiers"));
    EXPECT_EQ(
        seen[2].at("input"),
        (boost::json::object{{"kind", "keyboard"}, {"isRepeat", false}, {"eventType", "10"}}));
    EXPECT_EQ(seen[3].at("type"), "bridge.stopped");
}

TEST_F(RecorderServiceTest, DropsInputAimedAtThisAppAndEndsForGoodWhenDisposed) {
    sim.apps.setFrontmost(1); // this app in front when recording starts
    ASSERT_FALSE(run("start").error);
    sim.focus.set(ax::FocusState{sim.element("name"), 1, false});
    type("z");
    service->dispose();
    service->dispose();
    auto seen = received(2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].at("type"), "bridge.started"); // lifecycle events are always sent
    EXPECT_EQ(seen[1].at("type"), "bridge.stopped");
    EXPECT_FALSE(sim.tap.installed());
    for (auto type : {"start", "stop", "snapshot", "Start"}) {
        auto r = run(type);
        EXPECT_EQ(r.errorText(), "Recorder service is disposed.") << type;
    }
}

TEST_F(RecorderServiceTest, AnEventTheTapHandsOverAfterTheStopIsNotSent) {
    // Another subscriber, first in line, holds the tap's hand-over of one key press until the
    // recording has stopped: the tap then still hands the press to the stopped recorder.
    std::mutex gate;
    std::condition_variable opened;
    bool held = false;
    bool open = false;
    auto first = sim.tap.subscribe([&](const CapturedInputEvent&) {
        std::unique_lock lock(gate);
        held = true;
        opened.notify_all();
        opened.wait(lock, [&] { return open; });
    });
    ASSERT_TRUE(first);
    ASSERT_FALSE(run("start").error);
    sim.focus.set(ax::FocusState{sim.element("name"), 700, false});
    std::thread typist([&] { type("a"); });
    {
        std::unique_lock lock(gate);
        opened.wait(lock, [&] { return held; });
    }
    ASSERT_FALSE(run("stop").error);
    {
        std::lock_guard lock(gate);
        open = true;
    }
    opened.notify_all();
    typist.join();
    service.reset(); // whatever its queues still held has run
    sim.tap.unsubscribe(*first);

    auto seen = received(2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].at("type"), "bridge.started");
    EXPECT_EQ(seen[1].at("type"), "bridge.stopped");
}

TEST_F(RecorderServiceTest, RefusesUnknownCommandsAndStartsOnlyWithBothPermissions) {
    auto unknown = run("Start");
    EXPECT_EQ(unknown.errorText(), "Unknown native capture command: Start");
    EXPECT_FALSE(service->disposed());

    sim.permissions.setAccessibility(false);
    sim.permissions.setScreenCapture(false);
    auto refused = run("start");
    EXPECT_EQ(refused.errorText(),
              "Missing required permission: Accessibility and Screen Recording.");
    EXPECT_EQ(sim.permissions.counts().accessibilityRequests, 0); // never prompts
    EXPECT_FALSE(service->engine()->started());
    EXPECT_FALSE(sim.tap.installed());

    sim.permissions.setAccessibility(true);
    sim.permissions.setScreenCapture(true);
    sim.input.setAvailable(false);
    EXPECT_EQ(run("start").errorText(), "Unable to create the input event tap. Grant "
                                        "Accessibility permission and try again.");
}

TEST_F(RecorderServiceTest, AnswersSnapshotsAndScreenshotsWithoutRecording) {
    auto shot = run("captureWindowPng", std::nullopt, NativeSnapshotTarget{std::nullopt, 700, 31});
    ASSERT_FALSE(shot.error) << shot.errorText();
    ASSERT_TRUE(std::holds_alternative<NativeScreenshotCapture>(**shot.value));
    EXPECT_EQ(std::get<NativeScreenshotCapture>(**shot.value).sourceId, "window:31");
    EXPECT_EQ(run("captureWindowPng", std::nullopt, NativeSnapshotTarget{"x", 700, std::nullopt})
                  .errorText(),
              "Cannot capture a native screenshot without a target window id");

    auto snapshot = [&](std::optional<std::int64_t> maxNodes,
                        std::optional<NativeSnapshotTarget> target) {
        auto r = run("snapshot", maxNodes, target);
        EXPECT_FALSE(r.error) << r.errorText();
        return r.value && *r.value ? std::get<NativeSnapshotResult>(**r.value)
                                   : NativeSnapshotResult{};
    };
    auto whole = snapshot(std::nullopt, std::nullopt);
    EXPECT_EQ(whole.target.pid, 700);
    ASSERT_TRUE(whole.privacy && whole.renderedTree);
    EXPECT_FALSE(whole.warnings);
    auto cut = snapshot(3, std::nullopt);
    EXPECT_EQ(cut.warnings, std::vector<std::string>{"AX privacy scan truncated"});
    EXPECT_TRUE(cut.privacy->truncated);

    // A password manager answers with its target and a warning only.
    auto vault = snapshot(std::nullopt, NativeSnapshotTarget{std::nullopt, 800, std::nullopt});
    EXPECT_EQ(vault.target.bundleId, "1password");
    EXPECT_EQ(vault.target.windowId, 41);
    EXPECT_FALSE(vault.target.windowTitle);
    EXPECT_EQ(vault.warnings, std::vector<std::string>{"Sensitive app suppressed"});
    EXPECT_FALSE(vault.privacy);
    EXPECT_FALSE(vault.renderedTree);

    sim.permissions.setAccessibility(false);
    auto blind = snapshot(std::nullopt, std::nullopt);
    EXPECT_EQ(blind.warnings, std::vector<std::string>{"Accessibility unavailable"});
    EXPECT_FALSE(blind.privacy);

    auto missing =
        run("snapshot", std::nullopt, NativeSnapshotTarget{std::nullopt, 4242, std::nullopt});
    EXPECT_EQ(missing.errorText(), "Target application not found for pid=4242 bundleId=nil");
}

TEST_F(RecorderServiceTest, WhatTheUserExcludedIsNeitherSnapshotNorPictured) {
    struct Excluding {
        ~Excluding() { torvane::platform::apps::setUserExclusions({}); }
    } reset;
    auto snapshot = [&] {
        auto r = run("snapshot", std::nullopt, NativeSnapshotTarget{std::nullopt, 700, 31});
        EXPECT_FALSE(r.error) << r.errorText();
        return r.value && *r.value ? std::get<NativeSnapshotResult>(**r.value)
                                   : NativeSnapshotResult{};
    };
    const auto read = snapshot();
    ASSERT_TRUE(read.renderedTree) << "the editor is read while nothing is excluded";
    EXPECT_EQ(read.target.windowTitle, "Draft");

    struct Case {
        const char* name;
        torvane::platform::apps::UserExclusions exclusions;
    };
    sim.focus.set(torvane::platform::ax::FocusState{sim.element("para"), 700, false});
    const Case cases[] = {
        {"the editor excluded", {{"org.example.editor"}, {}}},
        {"the site of the page in front excluded", {{}, {"example.org"}}},
    };
    for (const auto& c : cases) {
        torvane::platform::apps::setUserExclusions(c.exclusions);
        const auto refused = snapshot();
        EXPECT_EQ(refused.warnings, std::vector<std::string>{"Sensitive app suppressed"}) << c.name;
        EXPECT_FALSE(refused.privacy) << c.name;
        EXPECT_FALSE(refused.renderedTree) << c.name;
        EXPECT_EQ(refused.target.pid, 700) << c.name;
        EXPECT_EQ(refused.target.windowId, 31) << c.name;
        EXPECT_FALSE(refused.target.windowTitle) << c.name << ": no title goes out";
        EXPECT_FALSE(refused.target.url) << c.name;

        auto shot =
            run("captureWindowPng", std::nullopt, NativeSnapshotTarget{std::nullopt, 700, 31});
        EXPECT_EQ(shot.errorText(), "Sensitive app suppressed: window id 31 is not captured")
            << c.name;
    }
    torvane::platform::apps::setUserExclusions({});
    EXPECT_TRUE(snapshot().renderedTree) << "read again once the exclusion is removed";
}
