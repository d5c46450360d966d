// The in-situ overlay of the whole app on the test desktop over Mousepad, with and without a
// compositing manager (xcompmgr), its panels filled with plain test colours until the marks'
// drawings come: the canvas and note panels sit directly above Mousepad's frame in the stacking
// order (QueryTree) and below a window raised over it, follow it as it moves, hide while it is
// minimised or on another desktop and come back with the same marks, and Mousepad keeps
// _NET_ACTIVE_WINDOW and its own active state on the accessibility bus throughout. Marks are
// placed through the session's overlay until the marker places them. Pictures in
// build/screenshots/insitu-*.png.

#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "Torvane/insitu/overlay/InSituPanel.h"
#include "Torvane/kit/AppStyle.h"
#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using torvane::testing::PeerApp;
using Looker = torvane::testing::DisplayLooker;
using insitu::InSituPanel;

namespace {

// The root's children, bottom to top.
std::vector<std::uint32_t> stacking(const Looker& x) {
    std::vector<std::uint32_t> out;
    auto* tree = xcb_query_tree_reply(x.conn, xcb_query_tree(x.conn, x.root), nullptr);
    if (tree) {
        const auto* children = xcb_query_tree_children(tree);
        out.assign(children, children + xcb_query_tree_children_length(tree));
    }
    free(tree);
    return out;
}

// The window's ancestor that is a child of the root: the frame the window manager drew.
std::uint32_t frameOf(const Looker& x, std::uint32_t window) {
    for (int i = 0; i < 16; ++i) {
        auto* tree = xcb_query_tree_reply(x.conn, xcb_query_tree(x.conn, window), nullptr);
        if (!tree) {
            return 0;
        }
        const auto parent = tree->parent;
        free(tree);
        if (parent == x.root) {
            return window;
        }
        window = parent;
    }
    return 0;
}

// A request to the window manager about a client window.
void ask(const Looker& x, std::uint32_t window, const char* type,
         std::array<std::uint32_t, 5> data) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = x.atom(type);
    std::copy(data.begin(), data.end(), e.data.data32);
    xcb_send_event(x.conn, 0, x.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    x.sync();
}

void keep(const QString& name) {
    const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
    QDir().mkpath(dir);
    QCoreApplication::processEvents();
    const auto image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(image.save(dir + "/insitu-" + name + ".png"));
}

contracts::JustInTimeSuggestion suggestion(const std::string& id, const std::string& label) {
    contracts::JustInTimeSuggestion s;
    s.id = id;
    s.title = label;
    s.message = "Look at this part of the text.";
    s.shortLabel = label;
    return s;
}

class InSituOnDesktop : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        app = std::make_unique<AppHarness>([](AppDelegate::Dependencies& d) {
            d.defaults->set("hasCompletedOnboarding", true);
            d.session.screens = &platform::applicationScreens();
        });
        auto& a = *app;
        a.harness.storeSignIn("u1", true);
        QSignalSpy launched(a.delegate.get(), &AppDelegate::launched);
        a.app->start({}, false);
        ASSERT_TRUE(spinUntil([&] { return launched.count() == 1; }));
        ASSERT_EQ(a.session().phase(), session::AppPhase::ready)
            << a.session().startupErrorText().toStdString();
        if (GetParam()) {
            compositor.emplace(PeerApp::start("xcompmgr"));
            ASSERT_TRUE(spinUntil([&] { return x.compositorRuns(); })) << "xcompmgr did not start";
        }
        editor.emplace(PeerApp::start("mousepad", {"--disable-server"}));
        ASSERT_TRUE(spinUntil(
            [&] { return x.active() != 0 && x.pidOf(x.active()) == std::uint32_t(editor->pid()); },
            std::chrono::seconds(60)))
            << "Mousepad did not come to the front";
        editorWindow = x.active();
    }
    void TearDown() override {
        editor.reset();
        compositor.reset();
        app.reset();
    }

    insitu::InSituOverlay& overlay() { return *app->session().inSitu(); }

    // Marks three words of Mousepad's window with an Ask open, the panels in test colours.
    void markEditor() {
        const QRect frame = x.frameOf(editorWindow);
        ASSERT_FALSE(frame.isEmpty());
        auto& model = *app->session().justInTime();
        model.mark({{suggestion("s1", "Reply"), "a", false},
                    {suggestion("s2", "Check the date"), "b", false},
                    {suggestion("s3", "Open"), "c", false}},
                   editorWindow);
        model.setAsked(true);
        insitu::InSituWindow window;
        window.pid = editor->pid();
        window.frame = {double(frame.x()), double(frame.y()), double(frame.width()),
                        double(frame.height())};
        window.id = editorWindow;
        overlay().begin(window);
        const QPointF at = frame.topLeft() + QPointF(40, 80);
        overlay().place("s1", {QRectF(at, QSizeF(120, 16))});
        overlay().place("s2", {QRectF(at + QPointF(0, 20), QSizeF(90, 16))});
        overlay().place("s3", {QRectF(at + QPointF(0, 120), QSizeF(60, 16)),
                               QRectF(at + QPointF(0, 140), QSizeF(140, 16))});
        ASSERT_EQ(overlay().notes().size(), 3u);
        ASSERT_EQ(overlay().canvases().size(), 1u);
        for (const auto& [display, canvas] : overlay().canvases()) {
            canvas->setColor(QColor(255, 190, 0, 110));
        }
        for (const auto& [id, note] : overlay().notes()) {
            note->setColor(QColor(40, 110, 230));
        }
    }

    std::vector<std::uint32_t> panelIDs() {
        std::vector<std::uint32_t> out;
        for (auto* p : overlay().stack()) {
            out.push_back(std::uint32_t(p->winId()));
        }
        return out;
    }
    bool allMapped() {
        for (auto id : panelIDs()) {
            if (!x.mapped(id)) {
                return false;
            }
        }
        return !panelIDs().empty();
    }
    bool noneMapped() {
        for (auto id : panelIDs()) {
            if (x.mapped(id)) {
                return false;
            }
        }
        return true;
    }
    // The panels, in the overlay's order, right above Mousepad's frame.
    bool directlyAboveEditor() {
        const auto order = stacking(x);
        const auto frame = std::find(order.begin(), order.end(), frameOf(x, editorWindow));
        if (frame == order.end()) {
            return false;
        }
        const auto panels = panelIDs();
        if (std::size_t(order.end() - frame) <= panels.size()) {
            return false;
        }
        return std::equal(panels.begin(), panels.end(), frame + 1);
    }
    std::ptrdiff_t indexOf(std::uint32_t window) {
        const auto order = stacking(x);
        return std::find(order.begin(), order.end(), window) - order.begin();
    }
    // Whether Mousepad's own accessibility reports one of its windows as the active one.
    bool editorReportsActive() const {
        return torvane::testing::ScreenReader().reportsActive(editor->pid());
    }
    std::string name(const char* what) const {
        return std::string(what) + (GetParam() ? "-composited" : "");
    }

    Looker x;
    std::unique_ptr<AppHarness> app;
    std::optional<PeerApp> compositor;
    std::optional<PeerApp> editor;
    std::uint32_t editorWindow = 0;
};

} // namespace

TEST_P(InSituOnDesktop, PanelsSitJustAboveTheMarkedWindowAndFollowWhatItShows) {
    markEditor();
    ASSERT_TRUE(spinUntil([&] { return allMapped(); })) << "the panels never showed";
    EXPECT_TRUE(spinUntil([&] { return directlyAboveEditor(); }))
        << "the panels are not right above Mousepad's frame";
    for (auto id : panelIDs()) {
        EXPECT_TRUE(x.overrideRedirect(id)) << "a panel is managed by the window manager";
    }
    // With a compositor the panels draw with an alpha channel; without one the canvas is cut to
    // its marks, so it never covers the screen.
    const auto& canvas = *overlay().canvases().begin()->second;
    if (GetParam()) {
        EXPECT_EQ(x.depth(std::uint32_t(canvas.winId())), 32);
        EXPECT_TRUE(canvas.mask().isEmpty());
    } else {
        EXPECT_FALSE(canvas.mask().isEmpty());
        EXPECT_LT(canvas.mask().boundingRect().height(), 300);
    }
    EXPECT_EQ(x.active(), editorWindow) << "the panels took the focus";
    EXPECT_TRUE(editorReportsActive());
    keep(QString::fromStdString(name("over-mousepad")));

    // A window raised over Mousepad is above the panels too.
    {
        auto other = PeerApp::startTestApp({"--size", "500x400", "--pos", "60,60"});
        ASSERT_TRUE(spinUntil(
            [&] { return x.active() != 0 && x.pidOf(x.active()) == std::uint32_t(other.pid()); },
            std::chrono::seconds(60)))
            << "the test app did not come to the front (the active window is " << x.active()
            << " of process " << x.pidOf(x.active()) << ", the test app is " << other.pid() << ")";
        // The window manager may restack its own windows in one go, Mousepad's frame moving
        // over the panels: the watch puts them back, under the raised window.
        const auto otherFrame = frameOf(x, x.active());
        EXPECT_TRUE(spinUntil([&] { return directlyAboveEditor(); }))
            << "the panels stayed under Mousepad";
        for (auto id : panelIDs()) {
            EXPECT_LT(indexOf(id), indexOf(otherFrame)) << "a panel is above the raised window";
        }
    }
    // Back to Mousepad, raised over the panels by the window manager: the watch puts them back.
    ask(x, editorWindow, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0, 0, 0});
    ASSERT_TRUE(spinUntil([&] { return x.active() == editorWindow; }));
    EXPECT_TRUE(spinUntil([&] { return directlyAboveEditor(); }))
        << "the panels stayed under Mousepad";

    // Moved: the overlay follows its frame, the panels stay above it.
    const QRect before = x.frameOf(editorWindow);
    const std::uint32_t to[] = {std::uint32_t(before.x() + 40), std::uint32_t(before.y() + 30)};
    xcb_configure_window(x.conn, editorWindow, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
    x.sync();
    EXPECT_TRUE(spinUntil([&] {
        const auto f = overlay().target()->frame;
        const QRect now = x.frameOf(editorWindow);
        return now != before && f.x == now.x() && f.y == now.y();
    })) << "the overlay did not follow the move";
    EXPECT_TRUE(spinUntil([&] { return directlyAboveEditor(); }));
    EXPECT_EQ(overlay().state().items().size(), 3u);

    // Minimised: every panel leaves the screen; restored: the same marks, above it again.
    ask(x, editorWindow, "WM_CHANGE_STATE", {3, 0, 0, 0, 0});
    EXPECT_TRUE(spinUntil([&] { return noneMapped(); })) << "a panel stayed over nothing";
    EXPECT_EQ(overlay().state().items().size(), 3u);
    ask(x, editorWindow, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0, 0, 0});
    EXPECT_TRUE(spinUntil([&] { return allMapped() && directlyAboveEditor(); }))
        << "the marks did not come back with the window";
    EXPECT_TRUE(spinUntil([&] { return x.active() == editorWindow; }));

    // Sent to another desktop: hidden here, shown there.
    ask(x, editorWindow, "_NET_WM_DESKTOP", {1, 2, 0, 0, 0});
    EXPECT_TRUE(spinUntil([&] { return noneMapped(); })) << "the panels stayed on this desktop";
    ask(x, x.root, "_NET_CURRENT_DESKTOP", {1, XCB_CURRENT_TIME, 0, 0, 0});
    EXPECT_TRUE(spinUntil([&] { return allMapped() && directlyAboveEditor(); }))
        << "the panels did not show on Mousepad's desktop";
    keep(QString::fromStdString(name("other-desktop")));
    ask(x, x.root, "_NET_CURRENT_DESKTOP", {0, XCB_CURRENT_TIME, 0, 0, 0});
    EXPECT_TRUE(spinUntil([&] { return noneMapped(); }));
    ask(x, editorWindow, "_NET_WM_DESKTOP", {0, 2, 0, 0, 0});
    EXPECT_TRUE(spinUntil([&] { return allMapped() && directlyAboveEditor(); }));

    // Ended: nothing of it stays on the screen.
    const auto ids = panelIDs();
    overlay().end();
    EXPECT_TRUE(overlay().stack().empty());
    EXPECT_TRUE(spinUntil([&] {
        return std::none_of(ids.begin(), ids.end(), [&](auto id) { return x.mapped(id); });
    })) << "a panel stayed on the screen";
}

INSTANTIATE_TEST_SUITE_P(Compositor, InSituOnDesktop, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "WithXcompmgr" : "WithoutCompositor");
                         });

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    return torvane::testing::runDesktopTests(argc, argv);
}
