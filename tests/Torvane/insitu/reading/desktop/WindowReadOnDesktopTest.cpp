// "window.read" through the real link: the stand-in host asks the signed-in session for the
// window in front, with Mousepad in front on the test desktop, and gets Mousepad's window as the
// reader gives it; no window while the recorder is paused or when Mousepad is excluded.

#include "Torvane/capture/RecordingModel.h"
#include "Torvane/capture/RunningApps.h"
#include "platform/apps/SensitiveApps.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/Torvane/session/SessionTest.h"
#include "tests/desktop/PeerApp.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::session::testing;
using torvane::testing::PeerApp;

namespace {

struct WindowRead : SessionTest {
    std::optional<PeerApp> editor;
    QTemporaryDir dir;

    void openEditor() {
        const auto file = dir.filePath("reading.txt").toStdString();
        std::ofstream(file) << "The first line of the file\nThe second line\n";
        editor.emplace(PeerApp::start("mousepad", {"--disable-server", file}));
        ASSERT_TRUE(spinUntil(
            [&] { return platform::desktopBackends().apps->frontmostPID() == editor->pid(); },
            std::chrono::seconds(60)))
            << "Mousepad did not come to the front";
    }
    // The host's "window.read" and the answer it got back: the result, null for none.
    runtime::JSONValue ask(const std::string& id) {
        const auto out = run(R"([{"platformRequest":{"id":")" + id +
                             R"(","method":"window.read"}},{"respond":{}}])");
        EXPECT_FALSE(out.error) << out.errorText();
        std::optional<runtime::JSONValue> answer;
        EXPECT_TRUE(spinUntil(
            [&] {
                for (const auto& m : session::testing::received(*session, std::nullopt)) {
                    if (m.member("kind") == runtime::JSONValue("platform.response") &&
                        m.member("id") == runtime::JSONValue(id)) {
                        answer = m;
                        return true;
                    }
                }
                return false;
            },
            std::chrono::seconds(30)));
        if (!answer) {
            return runtime::JSONValue();
        }
        EXPECT_EQ(answer->member("ok"), runtime::JSONValue(true)) << answer->text();
        return answer->member("result").value_or(runtime::JSONValue());
    }
    ~WindowRead() override {
        platform::apps::setUserExclusions({});
        if (editor) {
            editor->stop();
        }
    }
};

bool holds(const runtime::JSONValue& result, const std::string& text) {
    return result.text().find(text) != std::string::npos;
}

} // namespace

TEST_F(WindowRead, TheHostGetsTheWindowInFront) {
    harness.defaults.set("hasCompletedOnboarding", true);
    startSignedIn(R"({"recorder": {"state": "recording"}})");
    openEditor();
    runtime::JSONValue result;
    ASSERT_TRUE(spinUntil(
        [&] {
            result = ask("read-" + std::to_string(std::rand()));
            return holds(result, "The second line");
        },
        std::chrono::seconds(60)))
        << result.text();
    const auto input = *result.member("input");
    EXPECT_EQ(input.member("source"), runtime::JSONValue("accessibility"));
    EXPECT_EQ(input.member("why"), runtime::JSONValue(""));
    EXPECT_TRUE(holds(*input.member("window"), "reading.txt")) << input.member("window")->text();
    EXPECT_TRUE(holds(*input.member("elements"), "The first line of the file"));
    EXPECT_EQ(input.member("marked")->size(), 0u);
    EXPECT_TRUE(result.member("keep")->member("tree").has_value());

    // An excluded app gives no window.
    const auto app =
        capture::runningApplication(editor->pid(), capture::CapturePlatform::desktop());
    ASSERT_TRUE(app && app->bundleIdentifier);
    platform::apps::setUserExclusions({{*app->bundleIdentifier}, {}});
    EXPECT_TRUE(ask("excluded").isNull());
}

TEST_F(WindowRead, APausedRecorderGivesNoWindow) {
    harness.defaults.set("hasCompletedOnboarding", true);
    startSignedIn(R"({"recorder": {"state": "paused"}})");
    openEditor();
    EXPECT_TRUE(spinUntil([&] { return session->recording()->isPaused(); }));
    EXPECT_TRUE(ask("paused").isNull());
}
