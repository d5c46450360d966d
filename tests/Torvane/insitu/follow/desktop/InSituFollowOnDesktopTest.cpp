// The follower over Mousepad on the test desktop, with its reader thread on its own bus
// connection and the real window list: a mark placed by the test on a line follows the window as
// it moves, stays on its words while the user types after them, follows its words as the view
// scrolls under the wheel and hides while they are out of view, hides while another app's window
// covers its words and comes back, and goes when its words are deleted.

#include "Torvane/insitu/follow/InSituFollower.h"
#include "Torvane/insitu/reading/InSituLocator.h"
#include "Torvane/insitu/reading/InSituQueue.h"
#include "Torvane/insitu/reading/InSituText.h"
#include "platform/windows/WindowServer.h"
#include "tests/Torvane/insitu/follow/InSituFollowerHarness.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace torvane;
using namespace torvane::insitu;
using torvane::insitu::simulated::awaitTask;
using torvane::insitu::simulated::CountingMarks;
using torvane::insitu::simulated::windowOnTheBus;
using torvane::testing::PeerApp;

namespace {

// Runs the event loop (the follower's frames) until the condition holds or the deadline passes.
bool spinUntil(const std::function<bool()>& condition, int ms = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

const InSituElement* lineSaying(const InSituReading& r, const std::string& text) {
    for (const auto& e : r.elements) {
        if (e.text == text && e.ax && e.range && e.line) {
            return &e;
        }
    }
    return nullptr;
}

// The first window the process shows in the window list.
std::optional<std::uint32_t> windowNumberOf(pid_t pid) {
    const auto* server = InSituDesktop::current().capture.windows;
    for (const auto& w : server->windowList(platform::windows::onScreenOnly, 0)
                             .value_or(std::vector<platform::windows::WindowInfo>{})) {
        if (w.ownerPID == pid && w.number && w.layer == 0) {
            return w.number;
        }
    }
    return std::nullopt;
}

QRectF drawnOf(const CountingMarks& marks, const std::string& id) {
    const auto it = marks.lines.find(id);
    return it == marks.lines.end() || it->second.empty() ? QRectF() : it->second.front();
}

} // namespace

TEST(InSituFollowOnDesktop, AMarkOverMousepadFollowsItIsHiddenWhileCoveredAndGoesWithItsWords) {
    QTemporaryDir dir;
    const auto file = dir.filePath("notes.txt").toStdString();
    std::string text;
    for (int i = 0; i < 80; ++i) {
        text += "Line number " + std::to_string(i) + " of the notes\n";
    }
    std::ofstream(file) << text;
    auto editor = PeerApp::start("mousepad", {"--disable-server", file});
    const auto window = windowOnTheBus(editor.pid());
    ASSERT_TRUE(window) << "Mousepad's window did not show on the bus";
    const auto desktop = InSituDesktop::current();
    std::optional<InSituReading> reading;
    ASSERT_TRUE(spinUntil([&] {
        reading = awaitTask(InSituText::read(*window, desktop));
        return lineSaying(*reading, "Line number 12 of the notes") != nullptr;
    }));
    const InSituElement piece = *lineSaying(*reading, "Line number 12 of the notes");
    // An anchor is made where its piece was read, on the text queue's connection; with where its
    // words are now.
    auto anchorOn = [&](const InSituElement& line, const std::string& quote) {
        InSituAnchor made;
        InSituAnchor::Where where = InSituAnchor::Unanswered{};
        desktop.text->runAndWait([&](const platform::ax::Accessibility*) {
            made = InSituAnchor(line, *line.ax, quote, line.rect);
            where = made.whereNow();
        });
        const auto* at = std::get_if<InSituAnchor::At>(&where);
        return std::pair(made, at ? QRectF(at->rect.x, at->rect.y, at->rect.width, at->rect.height)
                                  : QRectF());
    };
    const auto mine = anchorOn(piece, "number 12 of");
    const InSituAnchor& anchor = mine.first;
    const QRectF placed = mine.second;
    ASSERT_TRUE(anchor.range());
    ASSERT_FALSE(placed.isNull());
    // Words further down, which typing after the mark's words shifts: the reader checks them in
    // the same passes as the mark's, so once they are heard to have changed, the mark's words have
    // been checked since the typing too.
    const auto* later = lineSaying(*reading, "Line number 14 of the notes");
    ASSERT_TRUE(later);
    const auto shiftedOne = anchorOn(*later, "number 14 of");
    const InSituAnchor& shifted = shiftedOne.first;
    const QRectF shiftedAt = shiftedOne.second;
    ASSERT_FALSE(shiftedAt.isNull());

    CountingMarks marks;
    marks.window = *window;
    marks.lines["m"] = {placed};
    marks.lines["shifted"] = {shiftedAt};
    InSituFollower::Dependencies deps;
    deps.desktop = desktop;
    deps.timers = std::make_shared<runtime::SystemTimerSource>();
    InSituFollower follower(marks, std::move(deps));
    std::vector<std::string> events;
    std::vector<std::string> moved;
    follower.onEvent = [&](const std::string& e) { events.push_back(e); };
    follower.onMoved = [&](const std::string& id, std::optional<QRectF>) { moved.push_back(id); };
    follower.begin(*window);
    // Both followed before the reader's first pass, so their words are checked together.
    follower.follow("m", anchor, placed, {placed}, {placed});
    follower.follow("shifted", shifted, shiftedAt, {shiftedAt}, {shiftedAt});
    ASSERT_TRUE(follower.isFollowing());

    // Moved: the mark glides after its words.
    torvane::testing::DisplayLooker x;
    const auto editorWindow = *window->id;
    const QRect before = x.frameOf(editorWindow);
    const std::uint32_t to[] = {std::uint32_t(before.x() + 40), std::uint32_t(before.y() + 30)};
    xcb_configure_window(x.conn, editorWindow, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
    x.sync();
    // Where an anchor's words are now, as the app tells it.
    auto wordsOf = [&](const InSituAnchor& a) {
        QRectF r;
        desktop.text->runAndWait([&](const platform::ax::Accessibility*) {
            const auto here = a.whereNow();
            if (const auto* w = std::get_if<InSituAnchor::At>(&here)) {
                r = QRectF(w->rect.x, w->rect.y, w->rect.width, w->rect.height);
            }
        });
        return r;
    };
    auto wordsNow = [&] { return wordsOf(anchor); };
    QRectF now;
    EXPECT_TRUE(spinUntil([&] {
        now = wordsNow();
        const auto d = drawnOf(marks, "m");
        return !now.isNull() && now.topLeft() != placed.topLeft() &&
               std::abs(d.x() - now.x()) < 1 && std::abs(d.y() - now.y()) < 1;
    })) << "the mark stayed at "
        << drawnOf(marks, "m").x() << ", " << drawnOf(marks, "m").y() << " while its words are at "
        << now.x() << ", " << now.y() << " (placed at " << placed.x() << ", " << placed.y() << ")";
    marks.window->frame.x += 40;
    marks.window->frame.y += 30;
    const QRectF afterMove = drawnOf(marks, "m");

    // Typed into after its words: the mark stays on them.
    auto typed = platform::ax::AXError::failure;
    desktop.text->runAndWait([&](const platform::ax::Accessibility*) {
        auto more = text;
        const std::string line = "Line number 12 of the notes";
        more.insert(more.find(line) + line.size(), " and more");
        typed = piece.ax->backend()->setAttributeValue(*piece.ax, "AXValue", more);
    });
    EXPECT_EQ(typed, platform::ax::AXError::success);
    EXPECT_TRUE(spinUntil([&] { return !moved.empty(); }))
        << "the follower did not check the words after the typing";
    EXPECT_TRUE(marks.lines.contains("m"));
    EXPECT_EQ(moved, std::vector<std::string>{"shifted"});
    EXPECT_LT(std::abs(drawnOf(marks, "m").y() - afterMove.y()), 1);
    marks.lines.erase("shifted");

    // Scrolled by the wheel over the text: the mark glides after its words, hides while they are
    // out of view, and comes back on them when they are scrolled back.
    // Words partly scrolled out are drawn cut to the view: their bottom edge is where they are.
    auto onItsWords = [&] {
        const auto w = wordsNow();
        const auto d = drawnOf(marks, "m");
        return !w.isNull() && std::abs(d.x() - w.x()) < 1 && std::abs(d.bottom() - w.bottom()) < 1;
    };
    const QRectF top = wordsNow();
    {
        const auto frame = x.frameOf(editorWindow);
        x.movePointer(frame.center().x(), frame.center().y());
    }
    bool followedInView = false;
    int notches = 0;
    // Notches down until the mark hides, or until its words are above the window itself.
    const int windowTop = x.frameOf(editorWindow).top();
    for (int notch = 0;
         notch < 30 && !marks.hidden.contains("m") && wordsNow().bottom() > windowTop; ++notch) {
        const double from = wordsNow().y();
        x.click(5);
        x.sync();
        ASSERT_TRUE(spinUntil([&] { return wordsNow().y() < from - 1; }))
            << "the view did not scroll";
        ASSERT_TRUE(spinUntil([&] { return onItsWords(); }))
            << "the mark stayed at " << drawnOf(marks, "m").y() << " while its words scrolled to "
            << wordsNow().y();
        ++notches;
        followedInView = followedInView || !marks.hidden.contains("m");
    }
    EXPECT_TRUE(followedInView) << "the first notch took the words out of view";
    ASSERT_TRUE(marks.hidden.contains("m")) << "the mark showed with its words out of view";
    EXPECT_EQ(follower.whyHidden("m"), "scrolled out of view");
    EXPECT_TRUE(follower.anchors().contains("m"));
    // As many notches back bring the words back to where they were.
    for (int notch = 0; notch < notches; ++notch) {
        const double from = wordsNow().y();
        x.click(4);
        x.sync();
        ASSERT_TRUE(spinUntil([&] { return wordsNow().y() > from + 1; }))
            << "the view did not scroll back";
    }
    EXPECT_TRUE(spinUntil([&] { return std::abs(wordsNow().y() - top.y()) < 1; }))
        << "the words are at " << wordsNow().y() << ", not back at " << top.y();
    EXPECT_TRUE(spinUntil([&] { return onItsWords() && !marks.hidden.contains("m"); }))
        << "the mark did not come back with its words: "
        << follower.whyHidden("m").value_or("no reason");
    EXPECT_EQ(moved, std::vector<std::string>{"shifted"});

    // Covered by another app's window: hidden at the second check, back when it goes.
    auto other = PeerApp::start("zenity", {"--info", "--text", "Covering the words"});
    std::optional<std::uint32_t> otherWindow;
    ASSERT_TRUE(spinUntil([&] { return (otherWindow = windowNumberOf(other.pid())).has_value(); }));
    const QRectF words = drawnOf(marks, "m");
    const std::uint32_t over[] = {std::uint32_t(words.x() - 20), std::uint32_t(words.y() - 20)};
    xcb_configure_window(x.conn, *otherWindow, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, over);
    x.sync();
    EXPECT_TRUE(spinUntil([&] { return marks.hidden.contains("m"); }))
        << "the mark showed over the other window";
    const auto why = follower.whyHidden("m");
    EXPECT_TRUE(why && why->find(" window is over it") != std::string::npos)
        << why.value_or("no reason");
    other.stop();
    EXPECT_TRUE(spinUntil([&] { return !marks.hidden.contains("m"); }))
        << "the mark did not come back";

    // Its words deleted: the mark goes, and the marker hears of it.
    auto deleted = platform::ax::AXError::failure;
    desktop.text->runAndWait([&](const platform::ax::Accessibility*) {
        deleted = piece.ax->backend()->setAttributeValue(*piece.ax, "AXValue",
                                                         std::string("Nothing left here\n"));
    });
    EXPECT_EQ(deleted, platform::ax::AXError::success);
    EXPECT_TRUE(spinUntil([&] { return !marks.lines.contains("m"); }))
        << "the mark stayed after its words went";
    EXPECT_TRUE(follower.anchors().empty());
    follower.end();
    editor.stop();
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    return torvane::testing::runDesktopTests(argc, argv);
}
