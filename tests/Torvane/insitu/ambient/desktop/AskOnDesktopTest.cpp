// The Ask on the test desktop: the glow layer against real windows (stacked right above a
// window's frame, hearing it moved, resized, restacked, hidden, shown and closed), and the user's
// path through the signed-in session's real link to the stand-in host with Mousepad in front:
// the Ask shows the glow and marks the stand-in's suggestion on Mousepad's words while Mousepad
// keeps the focus, and Escape ends it.

#include "Torvane/insitu/ambient/InSituAmbient.h"
#include "Torvane/insitu/settings/AmbientMarks.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/GlowWindow.h"
#include "tests/Torvane/session/SessionTest.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::session::testing;
using torvane::testing::DisplayLooker;
using torvane::testing::PeerApp;
using Event = platform::windows::GlowWindow::Event;

namespace {

constexpr const char* answers = R"({"recorder": {"state": "recording"},
  "suggestions": {"justInTime": {"answers": [{"suggestions": [
    {"annotation": {"match": "quarterly report"}, "id": "s1", "message": "Send it?",
     "operationPoint": "torvane", "shortLabel": "Send report", "title": "Send the report"}]}]}}})";

// The top-level windows bottom to top.
std::vector<xcb_window_t> stacking(const DisplayLooker& x) {
    std::vector<xcb_window_t> out;
    auto* tree = xcb_query_tree_reply(x.conn, xcb_query_tree(x.conn, x.root), nullptr);
    if (tree) {
        const auto* children = xcb_query_tree_children(tree);
        out.assign(children, children + xcb_query_tree_children_length(tree));
    }
    free(tree);
    return out;
}

xcb_window_t topLevel(const DisplayLooker& x, xcb_window_t w) {
    for (int i = 0; i < 64; ++i) {
        auto* tree = xcb_query_tree_reply(x.conn, xcb_query_tree(x.conn, w), nullptr);
        if (!tree) {
            return w;
        }
        const auto parent = tree->parent;
        free(tree);
        if (parent == x.root || parent == XCB_NONE) {
            return w;
        }
        w = parent;
    }
    return w;
}

// Above the window's frame (the marks' panels, stacked directly above it too, may come between).
bool above(const DisplayLooker& x, xcb_window_t glow, xcb_window_t client) {
    const auto order = stacking(x);
    const auto frame = std::find(order.begin(), order.end(), topLevel(x, client));
    return frame != order.end() && std::find(frame, order.end(), glow) != order.end();
}

// Directly above: the next sibling up.
bool directlyAbove(const DisplayLooker& x, xcb_window_t glow, xcb_window_t client) {
    const auto order = stacking(x);
    const auto frame = topLevel(x, client);
    const auto f = std::find(order.begin(), order.end(), frame);
    return f != order.end() && f + 1 != order.end() && *(f + 1) == glow;
}

bool spin(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < limit.count()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return condition();
}

} // namespace

TEST(GlowLayerOnDesktop, ItStaysRightAboveARealWindowAndHearsWhatHappensToIt) {
    DisplayLooker x;
    const auto client = xcb_generate_id(x.conn);
    auto* screen = xcb_setup_roots_iterator(xcb_get_setup(x.conn)).data;
    xcb_create_window(x.conn, XCB_COPY_FROM_PARENT, client, x.root, 100, 100, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(x.conn, client);
    x.sync();
    auto layer = platform::windows::makeX11GlowWindow();
    ASSERT_TRUE(layer);
    ASSERT_TRUE(layer->available());
    ASSERT_TRUE(spin([&] { return layer->isShown(client); }, std::chrono::seconds(10)));
    std::vector<Event> heard;
    layer->onEvent = [&](Event e, std::uint32_t w) {
        if (w == client) {
            heard.push_back(e);
        }
    };
    layer->watch(client);
    ASSERT_TRUE(layer->create());
    const auto frame = layer->frame(client);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size().width() >= 300, true);
    EXPECT_TRUE(layer->place(frame->adjusted(-18, -18, 18, 18), client));
    EXPECT_TRUE(layer->map());
    x.sync();
    EXPECT_TRUE(
        spin([&] { return directlyAbove(x, layer->windowID(), client); }, std::chrono::seconds(5)))
        << "the glow is not right above the window's frame";
    auto expect = [&](Event e, const char* what) {
        EXPECT_TRUE(spin([&] { return std::find(heard.begin(), heard.end(), e) != heard.end(); },
                         std::chrono::seconds(10)))
            << "not heard: " << what;
        heard.clear();
    };
    const std::uint32_t moved[] = {180, 160};
    xcb_configure_window(x.conn, client, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, moved);
    x.sync();
    expect(Event::move, "moved");
    const std::uint32_t size[] = {360, 240};
    xcb_configure_window(x.conn, client, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    x.sync();
    expect(Event::resize, "resized");
    // Another window over it, then it raised over that one.
    const auto other = xcb_generate_id(x.conn);
    xcb_create_window(x.conn, XCB_COPY_FROM_PARENT, other, x.root, 150, 150, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(x.conn, other);
    x.sync();
    spin([&] { return false; }, std::chrono::milliseconds(0));
    const std::uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(x.conn, topLevel(x, client), XCB_CONFIG_WINDOW_STACK_MODE, above);
    x.sync();
    expect(Event::reorder, "restacked");
    // Minimised (the window manager unmaps its frame) and restored.
    xcb_client_message_event_t iconic{};
    iconic.response_type = XCB_CLIENT_MESSAGE;
    iconic.format = 32;
    iconic.window = client;
    iconic.type = x.atom("WM_CHANGE_STATE");
    iconic.data.data32[0] = 3;
    xcb_send_event(x.conn, 0, x.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&iconic));
    x.sync();
    expect(Event::hide, "minimised");
    xcb_map_window(x.conn, client);
    x.sync();
    expect(Event::unhide, "restored");
    xcb_destroy_window(x.conn, client);
    x.sync();
    expect(Event::close, "closed");
    layer->unmap();
    xcb_destroy_window(x.conn, other);
    x.sync();
}

namespace {

struct AskOnDesktop : SessionTest {
    std::optional<PeerApp> editor;
    QTemporaryDir dir;
    insitu::AmbientMarks marks{harness.defaults};

    void start() {
        harness.defaults.set("hasCompletedOnboarding", true);
        // Ambient marks off: only the Ask marks.
        marks.setIsOn(false);
        harness.writeScenario(answers);
        harness.storeSignIn("u1", true);
        auto d = harness.dependencies();
        d.ambientMarks = &marks;
        d.justInTimeShows = [] { return contracts::JustInTimeShows::window; };
        session = std::make_unique<session::AppSession>(std::move(d));
        await(session->start());
        ASSERT_TRUE(spinUntil([&] { return session->inSituEnabled(); }, std::chrono::seconds(30)));
    }
    void openEditor() {
        const auto file = dir.filePath("notes.txt").toStdString();
        std::ofstream(file) << "Please send the quarterly report today\nLine two of the notes\n";
        editor.emplace(PeerApp::start("mousepad", {"--disable-server", file}));
        ASSERT_TRUE(spinUntil(
            [&] { return platform::desktopBackends().apps->frontmostPID() == editor->pid(); },
            std::chrono::seconds(60)))
            << "Mousepad did not come to the front";
    }
    bool marked(const std::string& id) const {
        for (const auto& m : session->justInTime()->marked()) {
            if (m.suggestion.id == id) {
                return true;
            }
        }
        return false;
    }
    ~AskOnDesktop() override {
        // The session reads `marks` (and `where`) until it ends, and this fixture's members go
        // before the base's end would stop it: it ends here, while they are whole.
        if (session) {
            runtime::testing::stopHostCleanly(probe().runtime());
            session.reset();
        }
        if (editor) {
            editor->stop();
        }
    }
};

} // namespace

TEST_F(AskOnDesktop, TheAskGlowsAroundMousepadMarksItsWordsAndEscapeEndsIt) {
    start();
    openEditor();
    DisplayLooker x;
    const auto active = x.active();
    ASSERT_NE(active, 0u);
    auto* ambient = session->inSituAmbient();
    ASSERT_TRUE(ambient);
    session->ask(true);
    // The glow goes up around Mousepad, above its frame, and takes no focus.
    ASSERT_TRUE(spinUntil([&] { return ambient->glow().isShown(); }, std::chrono::seconds(20)))
        << "no glow";
    EXPECT_EQ(ambient->glow().target(), active);
    EXPECT_TRUE(spinUntil([&] { return above(x, ambient->glow().windowID(), active); },
                          std::chrono::seconds(5)))
        << "the glow is below Mousepad's frame";
    EXPECT_NE(x.active(), ambient->glow().windowID());
    ASSERT_TRUE(spinUntil([&] { return marked("s1"); }, std::chrono::seconds(60)))
        << "no mark after the Ask; screen: " << session->justInTime()->diagnostics().screen;
    EXPECT_TRUE(session->justInTime()->asked());
    EXPECT_FALSE(session->inSitu()->placedLines().empty());
    // Escape ends the Ask (in Mousepad, or in the peek over it).
    x.tap(0xff1b);
    EXPECT_TRUE(
        spinUntil([&] { return !session->justInTime()->asked(); }, std::chrono::seconds(10)))
        << "Escape left the Ask open";
    EXPECT_TRUE(spinUntil([&] { return !ambient->glow().isShown(); }, std::chrono::seconds(5)));
    // Ambient marks off: the Ask's marks went with it.
    EXPECT_TRUE(spinUntil([&] { return !marked("s1"); }, std::chrono::seconds(10)));
}
