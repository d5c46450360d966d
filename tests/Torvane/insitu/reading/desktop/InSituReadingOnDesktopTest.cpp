// The readers on the test desktop, over the accessibility bus with their own connections:
// Mousepad's visible lines and window number, the test app's window without its password, a test
// app stopped with SIGSTOP that ends a read within the time-out while the next read is answered,
// and the front-window read that answers "window.read".

#include "Torvane/insitu/reading/InSituFrontRead.h"
#include "Torvane/insitu/reading/InSituLocator.h"
#include "Torvane/insitu/reading/InSituText.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/Torvane/insitu/reading/InSituTestSupport.h"
#include "tests/desktop/PeerApp.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::insitu;
using torvane::insitu::simulated::awaitTask;
using torvane::insitu::simulated::windowOnTheBus;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;

namespace {

std::string joined(const InSituReading& r) {
    std::string out;
    for (const auto& e : r.elements) {
        out += e.text + "\n";
    }
    return out;
}

// The reading as a failure shows it: its pieces, its outline and its notes.
std::string described(const InSituReading& r) {
    std::string out = joined(r);
    for (const auto& l : r.tree) {
        out += "tree: " + l + "\n";
    }
    for (const auto& n : r.notes) {
        out += "note: " + n + "\n";
    }
    return out;
}

} // namespace

TEST(InSituReadingOnDesktop, MousepadsVisibleLinesAreReadWithTheirRanges) {
    QTemporaryDir dir;
    const auto file = dir.filePath("notes.txt").toStdString();
    {
        std::ofstream out(file);
        for (int i = 0; i < 300; ++i) {
            out << "Line number " << i << " of the notes\n";
        }
    }
    auto editor = PeerApp::start("mousepad", {"--disable-server", file});
    const auto window = windowOnTheBus(editor.pid());
    ASSERT_TRUE(window) << "Mousepad's window did not show on the bus";
    std::optional<InSituReading> reading;
    ASSERT_TRUE(waitUntil([&] {
        reading = awaitTask(InSituText::read(*window, InSituDesktop::current()));
        return torvane::testing::contains(joined(*reading), "Line number 0 of the notes");
    })) << described(*reading);
    std::vector<const InSituElement*> lines;
    for (const auto& e : reading->elements) {
        if (e.range) {
            lines.push_back(&e);
        }
    }
    ASSERT_GT(lines.size(), 5u);
    EXPECT_LE(lines.size(), 121u);
    EXPECT_EQ(lines[0]->text, "Line number 0 of the notes");
    EXPECT_EQ(lines[0]->range->location, 0);
    EXPECT_EQ(lines[1]->text, "Line number 1 of the notes");
    EXPECT_EQ(lines[1]->range->location,
              std::int64_t(std::string("Line number 0 of the notes\n").size()));
    EXPECT_GT(lines[1]->rect.y, lines[0]->rect.y);
    for (const auto* line : lines) {
        EXPECT_GE(line->rect.y + line->rect.height, window->frame.y);
        EXPECT_LE(line->rect.y, window->frame.y + window->frame.height) << line->text;
    }
    // Lines scrolled out of sight are not read.
    EXPECT_FALSE(torvane::testing::contains(joined(*reading), "Line number 299 of"));
    EXPECT_TRUE(std::any_of(reading->tree.begin(), reading->tree.end(), [](const std::string& l) {
        return l.find("AXTextArea") != std::string::npos;
    })) << described(*reading);
    editor.stop();
}

TEST(InSituReadingOnDesktop, TheTestAppIsReadWithoutItsPassword) {
    auto app = PeerApp::startTestApp({"--rows", "50"});
    const auto window = windowOnTheBus(app.pid());
    ASSERT_TRUE(window);
    const auto reading = awaitTask(InSituText::read(*window, InSituDesktop::current()));
    const auto text = joined(reading);
    EXPECT_TRUE(torvane::testing::contains(text, "Open Details")) << text;
    EXPECT_FALSE(torvane::testing::contains(text, "hunter2")) << text;
    for (const auto& line : reading.tree) {
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    }
    app.stop();
}

TEST(InSituReadingOnDesktop, AStoppedAppEndsAReadWithinTheTimeOutAndTheNextReadIsAnswered) {
    auto app = PeerApp::startTestApp({"--rows", "50"});
    const auto window = windowOnTheBus(app.pid());
    ASSERT_TRUE(window);
    app.suspend();
    QElapsedTimer clock;
    clock.start();
    const auto stopped = awaitTask(InSituText::read(*window, InSituDesktop::current()));
    // One batch of calls waits at most 0.4 s; the read gives up with a note.
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(stopped.elements.empty());
    EXPECT_THAT(stopped.notes, ::testing::Contains(::testing::HasSubstr("cannotComplete")));
    app.resume();
    const auto again = awaitTask(InSituText::read(*window, InSituDesktop::current()));
    EXPECT_TRUE(torvane::testing::contains(joined(again), "Open Details")) << joined(again);
    app.stop();
}

TEST(InSituReadingOnDesktop, TheFrontWindowIsReadForAnAskAndNotWhilePaused) {
    // (Qt takes "--title" for itself, so the window keeps the test app's own title.)
    auto app = PeerApp::startTestApp({"--rows", "50"});
    ASSERT_TRUE(windowOnTheBus(app.pid()));
    ASSERT_TRUE(
        waitUntil([&] { return platform::desktopBackends().apps->frontmostPID() == app.pid(); }));
    bool paused = false;
    InSituFrontRead reader({InSituDesktop::current(), [&] { return paused; }, {}});
    const auto read = awaitTask(reader.readForPass(std::nullopt));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->input.window.title, "Torvane Test App");
    EXPECT_FALSE(read->input.elements.empty());
    paused = true;
    EXPECT_EQ(awaitTask(reader.readForPass(std::nullopt)), std::nullopt);
    app.stop();
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    return torvane::testing::runDesktopTests(argc, argv);
}
