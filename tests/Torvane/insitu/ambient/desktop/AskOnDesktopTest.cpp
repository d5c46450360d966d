// The Ask on the test desktop: the glow layer against real windows (stacked right above a
// window's frame, hearing it moved, resized, restacked, hidden, shown and closed), and the user's
// path through the signed-in session's real link to the stand-in host with Mousepad in front,
// with and without a compositing manager (xcompmgr): the Ask shows the glow and marks the
// stand-in's suggestion on Mousepad's words while Mousepad keeps the focus, the marks' panels lie
// right above Mousepad's frame and the glow right above them, the glow follows Mousepad moved,
// resized, minimised and restored, and Escape ends it. Pictures in
// build/screenshots/ask-glow-*.png (the run with QT_SCALE_FACTOR=2 adds "-zoom2").

#include "Torvane/home/peek/HomePeek.h"
#include "Torvane/insitu/ambient/InSituAmbient.h"
#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "Torvane/insitu/overlay/InSituPanel.h"
#include "Torvane/insitu/settings/AmbientMarks.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/GlowWindow.h"
#include "tests/Torvane/insitu/reading/InSituTestSupport.h"
#include "tests/Torvane/session/SessionTest.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/TopLevelWindow.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

using namespace torvane;
using namespace torvane::session::testing;
using torvane::testing::DisplayLooker;
using torvane::testing::PeerApp;
using torvane::testing::topLevelOf;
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

// From the window's frame up, the windows that show: `over` must follow the frame in that
// order, one right above the other (windows that do not show sit anywhere between).
bool stackedRightAbove(const DisplayLooker& x, xcb_window_t client,
                       const std::vector<xcb_window_t>& over) {
    const auto order = stacking(x);
    auto at = std::find(order.begin(), order.end(), topLevelOf(x, client));
    if (at == order.end()) {
        return false;
    }
    for (const auto window : over) {
        do {
            ++at;
        } while (at != order.end() && !x.mapped(*at));
        if (at == order.end() || *at != window) {
            return false;
        }
    }
    return true;
}

// What lies over the window's frame, bottom to top, for a failure's message: each window that
// shows, by its name, and the glow and the marks' panels by theirs.
std::string describeAbove(const DisplayLooker& x, xcb_window_t client,
                          const std::map<xcb_window_t, std::string>& ours) {
    const auto order = stacking(x);
    auto at = std::find(order.begin(), order.end(), topLevelOf(x, client));
    std::string out = "over the frame:";
    if (at == order.end()) {
        return out + " (no frame)";
    }
    for (++at; at != order.end(); ++at) {
        if (!x.mapped(*at)) {
            continue;
        }
        const auto known = ours.find(*at);
        if (known != ours.end()) {
            out += " [" + known->second + "]";
            continue;
        }
        // A managed window shows as its window manager's frame: named by the client inside.
        auto shown = *at;
        if (x.nameOf(shown).empty()) {
            auto* tree = xcb_query_tree_reply(x.conn, xcb_query_tree(x.conn, shown), nullptr);
            if (tree && xcb_query_tree_children_length(tree) > 0) {
                shown = xcb_query_tree_children(tree)[0];
            }
            free(tree);
        }
        out += " [" + std::to_string(*at) + " \"" + x.nameOf(shown) + "\" pid " +
               std::to_string(x.pidOf(shown)) + "]";
    }
    return out;
}

// Directly above: the next sibling up.
bool directlyAbove(const DisplayLooker& x, xcb_window_t glow, xcb_window_t client) {
    const auto order = stacking(x);
    const auto frame = topLevelOf(x, client);
    const auto f = std::find(order.begin(), order.end(), frame);
    return f != order.end() && f + 1 != order.end() && *(f + 1) == glow;
}

// A request to the window manager about a client window, with its first datum.
void askWindowManager(const DisplayLooker& x, xcb_window_t window, const char* type,
                      std::uint32_t first) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = x.atom(type);
    e.data.data32[0] = first;
    xcb_send_event(x.conn, 0, x.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    x.sync();
}

// The whole screen, as the user sees it.
void keep(const std::string& name) {
    const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
    QDir().mkpath(dir);
    const auto zoom = qgetenv("QT_SCALE_FACTOR");
    const auto suffix = zoom.isEmpty() || zoom == "1" ? QString() : "-zoom" + QString(zoom);
    const auto image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(image.save(dir + "/ask-glow-" + QString::fromStdString(name) + suffix + ".png"));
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
    // Moved while the layer asks the display something: the move's event comes in with the
    // answer, and no longer wakes the layer's socket after it. It is still heard.
    const auto before = x.frameOf(topLevelOf(x, client));
    const std::uint32_t back[] = {120, 130};
    xcb_configure_window(x.conn, client, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, back);
    x.sync();
    // The window manager moves the frame in its own time; the event loop does not run meanwhile,
    // so that nothing but the question below reads the layer's socket.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (x.frameOf(topLevelOf(x, client)) == before && std::chrono::steady_clock::now() < until) {
        x.sync();
    }
    ASSERT_NE(x.frameOf(topLevelOf(x, client)), before) << "the window manager did not move it";
    EXPECT_TRUE(layer->frame(client));
    expect(Event::move, "moved while the layer waited for an answer");
    // Another window over it, then it raised over that one.
    const auto other = xcb_generate_id(x.conn);
    xcb_create_window(x.conn, XCB_COPY_FROM_PARENT, other, x.root, 150, 150, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(x.conn, other);
    x.sync();
    // A restack of a managed window is the window manager's to carry out, in its own time: each
    // is waited for on the display before what the layer heard of it is looked at, or before
    // the next step, which a restack still to come would undo.
    ASSERT_TRUE(spin([&] { return x.mapped(topLevelOf(x, other)); }, std::chrono::seconds(10)))
        << "the window manager did not show the other window";
    const auto frameOver = [&](bool overOther) {
        const auto order = stacking(x);
        const auto f = std::find(order.begin(), order.end(), topLevelOf(x, client));
        const auto o = std::find(order.begin(), order.end(), topLevelOf(x, other));
        return f != order.end() && o != order.end() && (f > o) == overOther;
    };
    const std::uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(x.conn, topLevelOf(x, client), XCB_CONFIG_WINDOW_STACK_MODE, above);
    x.sync();
    ASSERT_TRUE(spin([&] { return frameOver(true); }, std::chrono::seconds(10)))
        << "the window manager did not raise the window over the other";
    expect(Event::reorder, "restacked");
    // Lowered while nobody watched, then watched again and raised over the same window as the
    // last restack heard: the raise still counts, since the glow may now lie under the window.
    layer->watch(std::nullopt);
    const std::uint32_t below[] = {topLevelOf(x, other), XCB_STACK_MODE_BELOW};
    xcb_configure_window(x.conn, topLevelOf(x, client),
                         XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, below);
    x.sync();
    ASSERT_TRUE(spin([&] { return frameOver(false); }, std::chrono::seconds(10)))
        << "the window manager did not lower the window under the other";
    layer->watch(client);
    xcb_configure_window(x.conn, topLevelOf(x, client), XCB_CONFIG_WINDOW_STACK_MODE, above);
    x.sync();
    ASSERT_TRUE(spin([&] { return frameOver(true); }, std::chrono::seconds(10)))
        << "the window manager did not raise the window again";
    expect(Event::reorder, "raised again over the same window, watched anew");
    // Put back over the frame after each raise, as the layer does when it hears one, the glow
    // lies right under the frame at every later raise: each of those is heard too.
    for (const char* what : {"raised over the glow", "raised over the glow once more"}) {
        EXPECT_TRUE(layer->place(*layer->frame(client), client));
        x.sync();
        EXPECT_TRUE(spin([&] { return directlyAbove(x, layer->windowID(), client); },
                         std::chrono::seconds(5)))
            << "the glow did not go back over the frame before: " << what << "; "
            << describeAbove(x, client, {{layer->windowID(), "the glow"}});
        heard.clear();
        xcb_configure_window(x.conn, topLevelOf(x, client), XCB_CONFIG_WINDOW_STACK_MODE, above);
        x.sync();
        expect(Event::reorder, what);
    }
    // Minimised (the window manager unmaps its frame) and restored.
    askWindowManager(x, client, "WM_CHANGE_STATE", 3);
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

struct AskOnDesktop : SessionTest, ::testing::WithParamInterface<bool> {
    std::optional<PeerApp> compositor;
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
    void startCompositor() {
        if (GetParam()) {
            compositor.emplace(PeerApp::start("xcompmgr"));
            DisplayLooker x;
            ASSERT_TRUE(spinUntil([&] { return x.compositorRuns(); }, std::chrono::seconds(20)))
                << "xcompmgr did not start";
        }
    }
    std::string name(const char* what) const {
        return std::string(what) + (GetParam() ? "-composited" : "");
    }
    void openEditor() {
        const auto file = dir.filePath("notes.txt").toStdString();
        std::ofstream(file) << "Please send the quarterly report today\nLine two of the notes\n";
        editor.emplace(PeerApp::start("mousepad", {"--disable-server", file}));
        ASSERT_TRUE(spinUntil(
            [&] { return platform::desktopBackends().apps->frontmostPID() == editor->pid(); },
            std::chrono::seconds(60)))
            << "Mousepad did not come to the front";
        // The Ask reads the window in front over the accessibility bus, where Mousepad may show
        // its window only some time after it came to the front.
        ASSERT_TRUE(insitu::simulated::windowOnTheBus(editor->pid()))
            << "Mousepad's window never showed on the accessibility bus";
    }
    bool marked(const std::string& id) const {
        for (const auto& m : session->justInTime()->marked()) {
            if (m.suggestion.id == id) {
                return true;
            }
        }
        return false;
    }
    // The marks' panels that show, bottom to top.
    std::vector<xcb_window_t> shownPanels() const {
        std::vector<xcb_window_t> out;
        for (auto* panel : session->inSitu()->stack()) {
            if (panel->isVisible()) {
                out.push_back(xcb_window_t(panel->winId()));
            }
        }
        return out;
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
        compositor.reset();
    }
};

} // namespace

TEST_P(AskOnDesktop, TheAskGlowsAroundMousepadMarksItsWordsAndEscapeEndsIt) {
    start();
    startCompositor();
    openEditor();
    DisplayLooker x;
    const auto active = x.active();
    ASSERT_NE(active, 0u);
    // Mousepad on the screen's lower right, its middle past half the screen's width and height
    // in pixels: at zoom 2 that is past the screen's size in points, and the Ask is still about
    // Mousepad.
    {
        const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(x.conn)).data;
        const std::uint32_t to[] = {std::uint32_t(screen->width_in_pixels * 11 / 20),
                                    std::uint32_t(screen->height_in_pixels / 2)};
        xcb_configure_window(x.conn, active, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
        x.sync();
        ASSERT_TRUE(spinUntil(
            [&] {
                const auto frame = x.frameOf(topLevelOf(x, active));
                return frame.center().x() > screen->width_in_pixels / 2 &&
                       frame.center().y() > screen->height_in_pixels / 2;
            },
            std::chrono::seconds(10)))
            << "the window manager did not move Mousepad";
    }
    auto* ambient = session->inSituAmbient();
    ASSERT_TRUE(ambient);
    session->ask(true);
    // The glow goes up around Mousepad and takes no focus.
    ASSERT_TRUE(spinUntil([&] { return ambient->glow().isShown(); }, std::chrono::seconds(20)))
        << "no glow; the peek waits for Mousepad to be active: " << session->peek()->isWaiting()
        << ", the peek shows: " << session->peek()->isPeeking()
        << ", in-situ on: " << session->inSituEnabled() << ", active window " << x.active()
        << " (Mousepad's " << active << "), front process "
        << platform::desktopBackends().apps->frontmostPID().value_or(0) << " (Mousepad "
        << editor->pid() << ")";
    EXPECT_EQ(ambient->glow().target(), active);
    EXPECT_NE(x.active(), ambient->glow().windowID());
    // Mousepad answers the accessibility bus within the reader's 0.4 s, but not always under
    // load: a pass that found no window it could read is asked for again (the pass alone: the
    // peek stays up).
    const auto unreadable = [&] {
        return session->justInTime()->diagnostics().screen.find(
                   "has no window Accessibility can read") != std::string::npos;
    };
    for (int i = 0; i < 3 && !marked("s1"); ++i) {
        spinUntil([&] { return marked("s1") || unreadable(); }, std::chrono::seconds(60));
        if (!marked("s1") && unreadable()) {
            session->justInTime()->setDiagnosticsScreen({});
            ambient->ask(active);
            // The Ask is refused while the front app is this one (the peek over Mousepad holds
            // the keys): no pass starts, and no wait would see one.
            ASSERT_TRUE(ambient->isMarking())
                << "the pass asked for again was refused: the front process is "
                << platform::desktopBackends().apps->frontmostPID().value_or(0) << " (Mousepad "
                << editor->pid() << ", this one " << ::getpid() << "), the active window "
                << x.active() << " (Mousepad's " << active << "), the peek "
                << (session->peek()->panel() && session->peek()->panel()->holdsKeys()
                        ? "holds the keys"
                        : "does not hold the keys");
        }
    }
    ASSERT_TRUE(spinUntil([&] { return marked("s1"); }, std::chrono::seconds(60)))
        << "no mark after the Ask; screen: " << session->justInTime()->diagnostics().screen;
    EXPECT_TRUE(session->justInTime()->asked());
    EXPECT_FALSE(session->inSitu()->placedLines().empty());
    // The pass's glow goes 1.5 s after it showed once the pass has ended; shown again around
    // Mousepad while the marks lie on it, it stands right over them, and they right on
    // Mousepad's frame. Neither takes the focus (the peek over Mousepad has it).
    auto& glow = ambient->glow();
    glow.show(active);
    const auto glowID = glow.windowID();
    const auto ours = [&] {
        std::map<xcb_window_t, std::string> names{{glowID, "the glow"}};
        for (auto* panel : session->inSitu()->stack()) {
            names[xcb_window_t(panel->winId())] = "a mark's panel";
        }
        return names;
    };
    const auto marksThenGlow = [&] {
        auto over = shownPanels();
        if (over.empty() || !glow.isShown()) {
            return false;
        }
        over.push_back(glowID);
        return stackedRightAbove(x, active, over);
    };
    EXPECT_TRUE(spinUntil(marksThenGlow, std::chrono::seconds(10)))
        << "Mousepad's frame, the marks' panels and the glow are not stacked in that order; "
        << describeAbove(x, active, ours());
    const auto rectText = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
               std::to_string(r.width()) + "x" + std::to_string(r.height());
    };
    // Where Mousepad's frame and the glow stand, for a failure's message.
    const auto frames = [&] {
        return "Mousepad's frame " + rectText(x.frameOf(topLevelOf(x, active))) + ", the glow " +
               rectText(x.frameOf(glowID)) + (x.mapped(glowID) ? " shown" : " not shown") +
               (glow.isShown() ? "" : " (hidden by the app)");
    };
    const auto glowAround = [&] {
        const auto frame = x.frameOf(topLevelOf(x, active));
        const auto m = int(std::lround(insitu::InSituGlow::margin *
                                       QGuiApplication::primaryScreen()->devicePixelRatio()));
        return glow.isShown() && x.mapped(glowID) &&
               x.frameOf(glowID) == frame.adjusted(-m, -m, m, m);
    };
    EXPECT_TRUE(spinUntil(glowAround, std::chrono::seconds(5)))
        << "the glow does not stand around Mousepad's frame";
    EXPECT_NE(x.active(), glowID) << "the glow took the focus";
    for (const auto panel : shownPanels()) {
        EXPECT_NE(x.active(), panel) << "a mark's panel took the focus";
    }
    keep(name("marks"));
    // Escape ends the Ask (in Mousepad, or in the peek over it), whichever window the toolkit
    // takes for its key window.
    x.tap(0xff1b);
    EXPECT_TRUE(
        spinUntil([&] { return !session->justInTime()->asked(); }, std::chrono::seconds(10)))
        << "Escape left the Ask open; the active window " << x.active() << " \""
        << x.nameOf(x.active()) << "\" pid " << x.pidOf(x.active()) << ", the keys' window "
        << x.inputFocus() << " \"" << x.nameOf(x.inputFocus()) << "\", ours "
        << (QGuiApplication::focusWindow()
                ? QGuiApplication::focusWindow()->title().toStdString() + " (key)"
                : std::string("none key"))
        << ", the peek " << (session->peek()->isPeeking() ? "up" : "closed");
    EXPECT_TRUE(spinUntil([&] { return !glow.isShown(); }, std::chrono::seconds(5)));
    // Ambient marks off: the Ask's marks went with it.
    EXPECT_TRUE(spinUntil([&] { return !marked("s1"); }, std::chrono::seconds(10)));

    // The glow follows Mousepad moved, resized, minimised and restored, right above its frame.
    glow.show(active);
    EXPECT_TRUE(spinUntil([&] { return glowAround() && stackedRightAbove(x, active, {glowID}); },
                          std::chrono::seconds(10)))
        << "the glow is not right above Mousepad's frame (around it: " << glowAround() << "); "
        << describeAbove(x, active, ours());
    keep(name("around-mousepad"));
    const auto frame = x.frameOf(topLevelOf(x, active));
    const std::uint32_t to[] = {std::uint32_t(frame.x() + 60), std::uint32_t(frame.y() + 40)};
    xcb_configure_window(x.conn, active, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
    x.sync();
    EXPECT_TRUE(spinUntil(
        [&] {
            return x.frameOf(topLevelOf(x, active)).topLeft() != frame.topLeft() && glowAround();
        },
        std::chrono::seconds(10)))
        << "the glow did not follow Mousepad's move from " << rectText(frame) << ": " << frames();
    const std::uint32_t size[] = {std::uint32_t(frame.width() - 80),
                                  std::uint32_t(frame.height() - 60)};
    xcb_configure_window(x.conn, active, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    x.sync();
    EXPECT_TRUE(spinUntil(
        [&] { return x.frameOf(topLevelOf(x, active)).width() < frame.width() && glowAround(); },
        std::chrono::seconds(10)))
        << "the glow did not follow Mousepad's resize: " << frames();
    keep(name("moved-resized"));
    // Minimised: the window manager unmaps Mousepad's frame (under load it may let a request
    // pass unanswered, so one is asked again while the frame still shows), and the glow goes.
    const auto frameShows = [&] { return x.mapped(topLevelOf(x, active)); };
    for (int i = 0; i < 3 && frameShows(); ++i) {
        askWindowManager(x, active, "WM_CHANGE_STATE", 3);
        spinUntil([&] { return !frameShows(); }, std::chrono::seconds(5));
    }
    ASSERT_FALSE(frameShows()) << "the window manager did not minimise Mousepad";
    EXPECT_TRUE(
        spinUntil([&] { return !glow.isShown() && !x.mapped(glowID); }, std::chrono::seconds(10)))
        << "the glow stayed around a minimised window";
    EXPECT_TRUE(glow.isShowing());
    askWindowManager(x, active, "_NET_ACTIVE_WINDOW", 2);
    EXPECT_TRUE(spinUntil([&] { return glowAround() && stackedRightAbove(x, active, {glowID}); },
                          std::chrono::seconds(10)))
        << "the glow did not come back around the restored window (around it: " << glowAround()
        << "); " << describeAbove(x, active, ours());
    EXPECT_TRUE(spinUntil([&] { return x.active() == active; }, std::chrono::seconds(10)));
    EXPECT_NE(x.active(), glowID);
    keep(name("restored"));
    glow.hide();
    EXPECT_TRUE(spinUntil([&] { return !x.mapped(glowID); }, std::chrono::seconds(5)));
}

INSTANTIATE_TEST_SUITE_P(Compositor, AskOnDesktop, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "WithXcompmgr" : "WithoutCompositor");
                         });
