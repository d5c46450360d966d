// Snapshots, outlines and diffs of a real app's window, read through the desktop's own
// backends (X11 and AT-SPI) on the test desktop.

#include "KinestoKit/service/PlatformServices.h"
#include "KinestoKit/snapshot/SnapshotDiffEmitter.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "tests/desktop/PeerApp.h"

#include <QImage>
#include <chrono>
#include <gtest/gtest.h>
#include <regex>

using namespace kinesto;
using torvane::testing::contains;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;
using namespace std::chrono_literals;

namespace {

// The id an outline gives the first line that holds `part`.
std::optional<int> idOf(const std::vector<std::string>& lines, const std::string& part) {
    static const std::regex numbered("^\\t*(\\d+) ");
    for (auto& line : lines) {
        std::smatch m;
        if (contains(line, part) && std::regex_search(line, m, numbered)) {
            return std::stoi(m[1]);
        }
    }
    return std::nullopt;
}

struct Session {
    SnapshotServices services = platformSnapshotServices();
    SnapshotDiffEmitter emitter{[n = 0]() mutable { return "S" + std::to_string(++n); }};
    std::optional<AppSnapshot> last;
    RunningAppDescriptor app;

    explicit Session(pid_t pid)
        : app{"torvane-test-app", std::nullopt, pid, {}} {}

    bool waitForWindow(const std::string& title) {
        auto* ax = services.accessibility;
        return waitUntil([&] {
            auto windows = ax->copyAttributeValue(ax->applicationElement(app.pid), "AXWindows");
            auto* list = windows.value ? std::get_if<ax::ElementList>(&*windows.value) : nullptr;
            for (auto& w : list ? *list : ax::ElementList{}) {
                auto t = ax->copyAttributeValue(w, "AXTitle");
                auto* s = t.value ? std::get_if<std::string>(&*t.value) : nullptr;
                if (s && *s == title) {
                    return true;
                }
            }
            return false;
        });
    }

    AppSnapshot take() {
        auto s = SnapshotBuilder::build(app, services, SnapshotTextLimit::defaults(),
                                        AccessibilityTreeLimits::defaults(),
                                        SnapshotRecoveryPolicy::readOnly, last ? &*last : nullptr,
                                        last ? last->tree->nextID : 0);
        last = s;
        return s;
    }
};

} // namespace

TEST(RealDesktopSnapshot, OutlinesTheTestAppAndDiffsWhatChanges) {
    auto app = PeerApp::startTestApp();
    Session session(app.pid());
    ASSERT_TRUE(session.waitForWindow("Torvane Test App"));

    auto first = session.take();
    auto text = session.emitter.render(first);
    EXPECT_TRUE(contains(text, "Full accessibility tree (reset_reason: no_baseline)")) << text;
    EXPECT_EQ(first.windowTitle, std::optional<std::string>("Torvane Test App"));
    const auto& lines = first.treeLines;
    EXPECT_TRUE(idOf(lines, "button Increment"));
    EXPECT_TRUE(idOf(lines, "Name"));
    EXPECT_TRUE(idOf(lines, "Ada"));
    EXPECT_TRUE(idOf(lines, "check box Subscribe"));
    EXPECT_TRUE(idOf(lines, "Row 1000"));
    EXPECT_TRUE(idOf(lines, "Count: 0"));
    EXPECT_TRUE(idOf(lines, "Release notes"));
    EXPECT_TRUE(idOf(lines, "File"));
    auto password = idOf(lines, "Password");
    ASSERT_TRUE(password);
    EXPECT_FALSE(contains(text, "hunter2"));
    EXPECT_EQ(first.elements.at(*password)->identity->value, std::nullopt);
    // The window's image, from the window server.
    ASSERT_TRUE(first.targetWindowID);
    ASSERT_TRUE(first.screenshotPNGData);
    auto image = QImage::fromData(first.screenshotPNGData->data(),
                                  int(first.screenshotPNGData->size()), "PNG");
    EXPECT_EQ(image.size(), QSize(int(first.windowBounds->width), int(first.windowBounds->height)));
    EXPECT_NE(image.pixel(image.width() / 2, image.height() / 2), qRgb(0, 0, 0));

    // Nothing changed: the same ids, and a diff that says so.
    auto second = session.take();
    EXPECT_TRUE(contains(session.emitter.render(second), "No accessibility tree changes."));
    EXPECT_EQ(idOf(second.treeLines, "button Increment"), idOf(lines, "button Increment"));
    EXPECT_EQ(idOf(second.treeLines, "Row 1000"), idOf(lines, "Row 1000"));

    // The app changes a value: one changed line.
    app.send("count 5");
    ASSERT_TRUE(app.waitForLine("ok count 5"));
    auto third = session.take();
    auto diff = session.emitter.render(third);
    EXPECT_TRUE(contains(diff, "base_snapshot_id: S2")) << diff;
    EXPECT_TRUE(std::regex_search(diff, std::regex("~ \\d+ .*Count: 5"))) << diff;

    // An element goes away.
    auto extra = idOf(third.treeLines, "button Extra");
    ASSERT_TRUE(extra);
    app.send("remove-extra");
    ASSERT_TRUE(app.waitForLine("ok remove-extra"));
    auto fourth = session.take();
    diff = session.emitter.render(fourth);
    EXPECT_TRUE(contains(diff, "Removed element IDs: " + std::to_string(*extra))) << diff;

    // Another window comes to the front: a new target.
    app.send("open-details");
    ASSERT_TRUE(app.waitForLine("ok open-details"));
    ASSERT_TRUE(session.waitForWindow("Details"));
    ASSERT_TRUE(waitUntil([&] {
        auto s = session.take();
        return s.windowTitle == std::optional<std::string>("Details");
    }));
    diff = session.emitter.render(*session.last);
    EXPECT_TRUE(contains(diff, "Full accessibility tree (reset_reason: target_changed)")) << diff;
    EXPECT_TRUE(contains(diff, "Shown on request")) << diff;
    EXPECT_NE(session.last->targetWindowID, first.targetWindowID);

    // It closes again: the main window is read in full, not what was read of the one before.
    app.send("close-details");
    ASSERT_TRUE(app.waitForLine("ok close-details"));
    ASSERT_TRUE(waitUntil([&] {
        auto s = session.take();
        return s.windowTitle == std::optional<std::string>("Torvane Test App");
    }));
    EXPECT_EQ(session.last->targetWindowID, first.targetWindowID);
    EXPECT_TRUE(idOf(session.last->treeLines, "Row 1000"));
    EXPECT_FALSE(idOf(session.last->treeLines, "Shown on request"));
}

TEST(RealDesktopSnapshot, AnAppThatStopsAnsweringEndsTheSnapshot) {
    auto app = PeerApp::startTestApp({"--rows", "50"});
    Session session(app.pid());
    ASSERT_TRUE(session.waitForWindow("Torvane Test App"));
    auto* ax = session.services.accessibility;
    ASSERT_EQ(ax->setMessagingTimeout(ax->applicationElement(app.pid()), 0.3),
              torvane::platform::ax::AXError::success);
    app.suspend();
    auto started = std::chrono::steady_clock::now();
    try {
        session.take();
        ADD_FAILURE() << "a snapshot of an app that does not answer";
    } catch (const ComputerUseError& e) {
        EXPECT_EQ(e.kind(), ComputerUseError::Kind::stateUnavailable);
        EXPECT_EQ(e.text(), noWindowFoundMessage(SnapshotRecoveryPolicy::readOnly));
    }
    // A handful of reads, each given up after the time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    app.resume();
    EXPECT_FALSE(session.take().treeLines.empty());
}

int main(int argc, char** argv) {
    return torvane::testing::runDesktopTests(argc, argv);
}
