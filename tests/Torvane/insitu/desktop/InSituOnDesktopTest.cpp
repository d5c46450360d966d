// The in-situ overlay of the whole app on the test desktop over Mousepad, with and without a
// compositing manager (xcompmgr): the canvas and note panels sit directly above Mousepad's frame
// in the stacking order (QueryTree) and below a window raised over it, follow it as it moves,
// hide while it is minimised or on another desktop and come back with the same marks, and
// Mousepad keeps _NET_ACTIVE_WINDOW and its own active state on the accessibility bus
// throughout; the app's own views draw each style of mark and the notes, a note is pressed over
// the bus, the real pointer (XTEST) hovering a mark opens its card, whose controls are pressed
// over the bus, and a fast stroke of the real pointer sweeps the marks away. With Mousepad against
// the screen's right or bottom edge the notes and an open card stay whole on the screen. Marks are
// placed through the session's overlay, in points as the marker gives them, the marked window as
// the window server gives it, in pixels; the real pointer is moved in pixels. At the screen's
// scale 2 the same holds: marks, notes and cards land on the window's words and the pointer finds
// them. Pictures in build/screenshots/insitu-*-zoom<scale>.png.

#include "Torvane/insitu/overlay/InSituCanvasLayers.h"
#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "Torvane/insitu/overlay/InSituPanel.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/overlays/dock/CardCollapse.h"
#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/DisplayScreens.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QQuickItem>
#include <QScreen>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <xcb/xcb.h>

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using torvane::testing::PeerApp;
using Looker = torvane::testing::DisplayLooker;
using insitu::InSituPanel;
using torvane::testing::ScreenReader;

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

// The screen's scale (QT_SCALE_FACTOR).
double zoom() {
    return QGuiApplication::primaryScreen()->devicePixelRatio();
}

// Named by the screen's scale, so that a run at one scale keeps the pictures of the other.
void keep(const QString& name) {
    const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
    QDir().mkpath(dir);
    QCoreApplication::processEvents();
    const auto image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(image.save(dir + "/insitu-" + name + "-zoom" + QString::number(zoom()) + ".png"));
}

// A window's frame as the window server gives it (pixels), in points.
QRectF points(const QRect& pixels) {
    return platform::windows::pointsFromPixels(QRectF(pixels));
}

contracts::JustInTimeSuggestion suggestion(const std::string& id, const std::string& label) {
    contracts::JustInTimeSuggestion s;
    s.id = id;
    s.title = label;
    s.message = "Look at this part of the text.";
    s.shortLabel = label;
    return s;
}

// The item of that name in the items drawn under `root` (a field inside a flickable is drawn
// there without being one of its QObject children).
QQuickItem* itemNamed(QQuickItem* root, const char* name) {
    if (!root) {
        return nullptr;
    }
    if (root->objectName() == QLatin1String(name)) {
        return root;
    }
    for (auto* child : root->childItems()) {
        if (auto* found = itemNamed(child, name)) {
            return found;
        }
    }
    return nullptr;
}

class InSituOnDesktop : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // A user past setup and its walkthrough: nothing of the walkthrough holds the suggestion
        // chats out of the Home and the dock, nor shows its spotlight over Mousepad.
        app = std::make_unique<AppHarness>([](AppDelegate::Dependencies& d) {
            d.defaults->set("hasCompletedOnboarding", true);
            d.defaults->set("onboarding.firstSuggestionV2Completed", true);
            d.session.screens = &platform::applicationScreens();
        });
        auto& a = *app;
        a.harness.storeSignIn("u1", true);
        QSignalSpy launched(a.delegate.get(), &AppDelegate::launched);
        a.app->start({}, false);
        ASSERT_TRUE(spinUntil([&] { return launched.count() == 1; }));
        ASSERT_EQ(a.session().phase(), session::AppPhase::ready)
            << a.session().startupErrorText().toStdString();
        // Each move, minimising, restoring and raising of Mousepad waits for the window watch
        // to read it: read five times as often as the app does, each waits a fifth as long.
        // The half second itself is tested on the hand-driven clock.
        overlay().setWatchInterval(insitu::InSituOverlay::watchInterval / 5);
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

    // Suggestions marked over Mousepad's window with an Ask open, and the overlay begun over it
    // (its frame in pixels, as the window server gives it).
    void beginAsked(std::vector<suggestions::JustInTimeModel::Marked> marked, const QRect& frame) {
        auto& model = *app->session().justInTime();
        model.mark(std::move(marked), editorWindow);
        model.setAsked(true);
        insitu::InSituWindow window;
        window.pid = editor->pid();
        window.frame = {double(frame.x()), double(frame.y()), double(frame.width()),
                        double(frame.height())};
        window.id = editorWindow;
        overlay().begin(window);
    }

    // One suggestion marked over Mousepad's window, below its menus, whose card the real pointer
    // opens by coming onto the mark; the mark's box, or none (the failure said) when the note or
    // the card did not show.
    std::optional<QRectF> openOneMark(contracts::JustInTimeSuggestion s, const QRect& frame) {
        const std::string id = s.id;
        beginAsked({{std::move(s), "a", false}}, frame);
        const QRectF mark(points(frame).topLeft() + QPointF(40, 90), QSizeF(120, 16));
        overlay().place(id, {mark});
        if (!spinUntil([&] { return allMapped(); })) {
            ADD_FAILURE() << "the note did not show";
            return std::nullopt;
        }
        pointTo(mark.center());
        if (!spinUntil([&] { return overlay().state().openID() == id; })) {
            ADD_FAILURE() << "the hovered mark's card did not open";
            return std::nullopt;
        }
        return mark;
    }
    // Marks three words of Mousepad's window with an Ask open, the panels in test colours.
    void markEditor() {
        const QRect frame = x.frameOf(editorWindow);
        ASSERT_FALSE(frame.isEmpty());
        beginAsked({{suggestion("s1", "Reply"), "a", false},
                    {suggestion("s2", "Check the date"), "b", false},
                    {suggestion("s3", "Open"), "c", false}},
                   frame);
        const QPointF at = points(frame).topLeft() + QPointF(40, 80);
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
    // What the overlay and the card know of the pointer, for a failure to tell.
    std::string pointerState(std::uint64_t motionsBefore, const QRect& frame) {
        auto& state = overlay().state();
        const auto text = [](const std::optional<std::string>& id) {
            return id ? *id : std::string("none");
        };
        std::ostringstream out;
        const QRect now = x.frameOf(editorWindow);
        out << "Mousepad's frame read at " << frame.x() << "," << frame.y() << " " << frame.width()
            << "x" << frame.height() << ", now at " << now.x() << "," << now.y() << " "
            << now.width() << "x" << now.height() << " (pixels); ";
        const QPointF at = QCursor::pos();
        out << "open " << text(state.openID()) << ", mark hover " << text(state.markHoverID())
            << ", note hover " << text(state.hoveredID()) << ", pointer at " << at.x() << ","
            << at.y() << " (X child 0x" << std::hex << x.underPointer() << std::dec << "), "
            << platform::desktopBackends().pointerMotion->notices() - motionsBefore
            << " motion notices since the move; accepting "
            << text(overlay().justInTime().acceptingID()) << "; levels";
        for (const auto& [id, level] : state.levels()) {
            out << " " << id << " " << level;
        }
        for (const auto& [id, note] : overlay().notes()) {
            const QRect f = note->geometry();
            out << "; note " << id << " 0x" << std::hex << note->winId() << std::dec << " at "
                << f.x() << "," << f.y() << " " << f.width() << "x" << f.height()
                << (note->isVisible() ? "" : " hidden");
            if (auto* view = note->view()) {
                for (auto* child : view->findChildren<QObject*>()) {
                    if (child->inherits("QQuickHoverHandler")) {
                        out << (child->property("hovered").toBool() ? " hovered" : " not hovered");
                    }
                }
            }
        }
        const auto collapsing = state.collapse().id();
        out << "; collapsing " << (collapsing ? collapsing->toStdString() : "none");
        return out.str();
    }
    // The real pointer (XTEST, in pixels) to a point.
    void pointTo(QPointF at) {
        const QPointF p = platform::windows::pixelsFromPoints(at);
        x.movePointer(int(std::lround(p.x())), int(std::lround(p.y())));
    }

    // The real pointer into Torvane's largest window of its own (not the overlay's), until Qt
    // has seen it come in. The screen's corner holds none of Torvane's windows.
    void comeFromOwnWindow() {
        QWindow* own = nullptr;
        const auto panels = overlay().stack();
        for (auto* w : QGuiApplication::topLevelWindows()) {
            const bool panel = std::find(panels.begin(), panels.end(), w) != panels.end();
            if (!panel && w->isVisible() &&
                (!own || w->width() * w->height() > own->width() * own->height())) {
                own = w;
            }
        }
        ASSERT_TRUE(own) << "Torvane shows no window of its own";
        struct Entered : QObject {
            bool in = false;
            bool eventFilter(QObject*, QEvent* e) override {
                in = in || e->type() == QEvent::Enter;
                return false;
            }
        } entered;
        own->installEventFilter(&entered);
        // Out first, so that a pointer an earlier test left inside comes in again.
        x.movePointer(0, 0);
        pointTo(own->geometry().center());
        EXPECT_TRUE(spinUntil([&] { return entered.in; }))
            << "the pointer did not come into Torvane's window";
        own->removeEventFilter(&entered);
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

// Marks placed while another window covers part of Mousepad: no panel is ever mapped above that
// window, not even for the moment between its mapping and its stacking (which would draw the
// marks over it and make it paint its covered part again). The stacking order is followed from
// the server's notices, as a compositor sees it.
TEST_P(InSituOnDesktop, PanelsAreStackedBeforeTheyShowSoNoneIsEverAboveAWindowOverTheMarks) {
    auto other = PeerApp::startTestApp({"--size", "500x400", "--pos", "60,60"});
    ASSERT_TRUE(spinUntil(
        [&] { return x.active() != 0 && x.pidOf(x.active()) == std::uint32_t(other.pid()); },
        std::chrono::seconds(60)))
        << "the test app did not come to the front";
    const auto otherFrame = frameOf(x, x.active());

    Looker watch;
    const std::uint32_t mask[] = {XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_change_window_attributes(watch.conn, watch.root, XCB_CW_EVENT_MASK, mask);
    std::vector<std::uint32_t> order = stacking(watch);

    markEditor();
    ASSERT_TRUE(spinUntil([&] { return allMapped() && directlyAboveEditor(); }))
        << "the panels never showed right above Mousepad";
    watch.sync();

    const auto panels = panelIDs();
    const auto isPanel = [&](std::uint32_t w) {
        return std::find(panels.begin(), panels.end(), w) != panels.end();
    };
    const auto place = [&](std::uint32_t w) { return std::find(order.begin(), order.end(), w); };
    int mapsSeen = 0;
    while (auto* event = xcb_poll_for_event(watch.conn)) {
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            const auto w = reinterpret_cast<xcb_create_notify_event_t*>(event)->window;
            if (place(w) == order.end()) {
                order.push_back(w); // a new window starts at the top
            }
            break;
        }
        case XCB_DESTROY_NOTIFY:
            std::erase(order, reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
            break;
        case XCB_REPARENT_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
            std::erase(order, e->window);
            if (e->parent == watch.root) {
                order.push_back(e->window);
            }
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (e->event != watch.root || place(e->window) == order.end()) {
                break;
            }
            std::erase(order, e->window);
            auto at = order.begin(); // above no sibling: the bottom
            if (e->above_sibling != XCB_NONE) {
                at = place(e->above_sibling);
                at = at == order.end() ? at : at + 1;
            }
            order.insert(at, e->window);
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto w = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
            if (isPanel(w)) {
                ++mapsSeen;
                EXPECT_LT(place(w) - order.begin(), place(otherFrame) - order.begin())
                    << "panel 0x" << std::hex << w << " was mapped above the window over the marks";
            }
            break;
        }
        default:
            break;
        }
        free(event);
    }
    EXPECT_EQ(mapsSeen, int(panels.size())) << "not every panel's mapping was seen";
    for (auto id : panelIDs()) {
        EXPECT_LT(indexOf(id), indexOf(otherFrame)) << "a panel is above the window over the marks";
    }
}

// A collapsed note as the user sees it over Mousepad: its plate fills its panel, the product's
// glyph shows in white in its 13 pt square before the label, and the panel's corners show
// Mousepad beneath (cut to the plate's rounded shape without a compositor).
TEST_P(InSituOnDesktop, ANoteShowsItsGlyphOnARoundedPlate) {
    const QRect frame = x.frameOf(editorWindow);
    ASSERT_FALSE(frame.isEmpty());
    beginAsked({{suggestion("s1", "Reply"), "a", false}}, frame);
    const QRectF mark(points(frame).topLeft() + QPointF(40, 90), QSizeF(120, 16));
    overlay().place("s1", {mark});
    ASSERT_TRUE(spinUntil([&] { return allMapped(); })) << "the note did not show";
    // Beside its mark, on Mousepad.
    EXPECT_TRUE(points(frame).contains(overlay().notes().at("s1")->frame()))
        << "the note is off Mousepad";
    const auto& note = *overlay().notes().at("s1");
    ASSERT_TRUE(note.view());
    ASSERT_TRUE(spinUntil([&] {
        return note.frame().height() == 26 && note.view()->opacity() == 1 &&
               note.frame().width() >= note.view()->implicitWidth() - 0.5;
    })) << "the note did not come on whole";
    // The plate is the whole panel: nothing of the style's padding squeezes it.
    const auto* face = note.view()->findChild<QQuickItem*>("inSituNoteFace");
    ASSERT_TRUE(face);
    EXPECT_EQ(face->mapToScene(QPointF(0, 0)), QPointF(0, 0));
    EXPECT_NEAR(face->width(), note.frame().width(), 0.5);
    // What the screen shows there, once the panel has drawn: a picture in pixels, looked at in
    // the note's points.
    QImage seen;
    const auto pixel = [&](double px, double py) {
        const double z = seen.devicePixelRatio();
        return seen.pixelColor(std::min(int(px * z), seen.width() - 1),
                               std::min(int(py * z), seen.height() - 1));
    };
    EXPECT_TRUE(spinUntil([&] {
        QCoreApplication::processEvents();
        const QRect r = note.frame().toRect();
        seen = QGuiApplication::primaryScreen()
                   ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
                   .toImage();
        int white = 0;
        for (int yy = 6; yy < 20; ++yy) {
            for (int xx = 7; xx < 20; ++xx) {
                const QColor c = pixel(xx, yy);
                white += c.red() > 200 && c.green() > 200 && c.blue() > 200 ? 1 : 0;
            }
        }
        return white >= 12;
    })) << "the glyph does not show in its square";
    // The corners are Mousepad's white page, the plate's middle dark.
    const double right = note.frame().width() - 0.5;
    for (const QPointF corner :
         {QPointF(0, 0), QPointF(right, 0), QPointF(0, 25.5), QPointF(right, 25.5)}) {
        const QColor c = pixel(corner.x(), corner.y());
        EXPECT_TRUE(c.red() > 200 && c.green() > 200 && c.blue() > 200)
            << "corner " << corner.x() << "," << corner.y() << " is " << c.name().toStdString();
    }
    EXPECT_LT(pixel(3, 13).lightness(), 120) << "the plate does not reach its left";
    keep(QString::fromStdString(name("note")));
    EXPECT_EQ(x.active(), editorWindow);
    overlay().end();
}

// Text typed into an open card's field over Mousepad: the real pointer opens the card and clicks
// its field, the keys typed then land in the card's draft and none in Mousepad, which stays the
// active window; the pointer leaving the card gives the input focus back to Mousepad.
TEST_P(InSituOnDesktop, TextTypedIntoTheCardsFieldLandsInTheCard) {
    const QRect frame = x.frameOf(editorWindow);
    ASSERT_FALSE(frame.isEmpty());
    const std::string title = x.nameOf(editorWindow);
    const auto mark = openOneMark(suggestion("s1", "Reply"), frame);
    ASSERT_TRUE(mark);
    auto& panel = *overlay().notes().at("s1");
    // An item of the card where the user sees it on screen.
    const auto onScreen = [&](QQuickItem& item) {
        const QPointF c = item.mapToScene(QPointF(item.width() / 2, item.height() / 2));
        return (panel.frame().topLeft() + c).toPoint();
    };
    QQuickItem* bar = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        auto* view = panel.view();
        bar = view ? view->findChild<QQuickItem*>("overlayActionBar") : nullptr;
        return bar && bar->isVisible() && view->opacity() == 1 &&
               panel.frame().width() == insitu::InSituOverlay::cardFootprintWidth;
    })) << "the card did not come on whole";
    // Over the action bar, the bar opens its field; a click in the field gives it the keys.
    const QPoint overBar = onScreen(*bar);
    // The pointer goes there as a hand moves it, a few pixels at a time (at any scale), each step
    // taken by the toolkit's pointer or the card before the next.
    const auto glide = [&](QPoint from, QPoint to) {
        const int steps = std::max(1, int(QLineF(from, to).length() * zoom() / 4));
        for (int k = 1; k <= steps; ++k) {
            const QPoint p = from + (to - from) * k / steps;
            pointTo(p);
            // Over Mousepad the pointer step takes the step as the toolkit's pointer reaches it;
            // over the card, the card takes it.
            if (!spinUntil([&] {
                    return QCursor::pos() == p &&
                           (!panel.frame().contains(p) || overlay().state().hoveredID() == "s1");
                })) {
                ADD_FAILURE() << "the step to " << p.x() << "," << p.y() << " was not taken (card "
                              << overlay().state().openID().value_or("closed") << " at "
                              << panel.frame().x() << "," << panel.frame().y() << " "
                              << panel.frame().width() << "x" << panel.frame().height() << ")";
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(glide(mark->center().toPoint(), overBar));
    EXPECT_EQ(overlay().state().openID(), "s1") << "the card closed on the way to its bar";
    QQuickItem* field = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        field = itemNamed(panel.contentItem(), "overlay-text-input");
        // The bar grown to its whole width, where the field stays.
        if (!field || !field->isVisible() || field->width() < 20 || bar->width() < 327.5) {
            return false;
        }
        // Shown whole: none of the items it sits in is still fading in.
        for (auto* item = field; item; item = item->parentItem()) {
            if (item->opacity() != 1) {
                return false;
            }
        }
        return true;
    })) << "the bar did not open its field: "
        << (field ? field->width() : -1) << " wide, " << (field && field->isVisible());
    const QPoint inField = onScreen(*field);
    pointTo(inField);
    x.click(1);
    ASSERT_TRUE(spinUntil([&] { return field->hasActiveFocus() && panel.holdsKeys(); }))
        << "the click in the field did not give it the keys: focus " << field->hasActiveFocus()
        << ", keys " << panel.holdsKeys() << ", active " << panel.isActive() << ", at "
        << inField.x() << "," << inField.y() << " in " << panel.frame().x() << ","
        << panel.frame().y() << " " << panel.frame().width() << "x" << panel.frame().height();
    const auto focused = [&] {
        auto* reply = xcb_get_input_focus_reply(x.conn, xcb_get_input_focus(x.conn), nullptr);
        const std::uint32_t w = reply ? reply->focus : 0;
        free(reply);
        return w;
    };
    EXPECT_TRUE(spinUntil([&] { return focused() == std::uint32_t(panel.winId()); }))
        << "the input focus is on " << focused();
    for (const char c : std::string("hi")) {
        x.tap(std::uint32_t(c));
    }
    EXPECT_TRUE(spinUntil([&] {
        return app->session().justInTime()->drafts().count("s1") &&
               app->session().justInTime()->drafts().at("s1") == "hi";
    })) << "the typed text did not reach the card";
    EXPECT_EQ(field->property("text").toString(), "hi");
    EXPECT_EQ(x.active(), editorWindow) << "the card's field took the active window";
    EXPECT_EQ(x.nameOf(editorWindow), title) << "the keys reached Mousepad";
    keep(QString::fromStdString(name("card-typed")));
    const auto card = std::uint32_t(panel.winId());
    overlay().end();
    EXPECT_TRUE(spinUntil([&] { return focused() != card; })) << "the ended card kept the keys";
}

// The marks drawn by the app's own views over Mousepad: each style drawn on and then at rest,
// the collapsed notes named on the bus and pressed there, a card opened by the real pointer
// hovering a mark, its controls pressed over the bus, and a fast stroke of the real pointer
// sweeping both marks away, while Mousepad keeps the focus.
TEST_P(InSituOnDesktop, MarksNotesAndCardsOverMousepad) {
    const QRect frame = x.frameOf(editorWindow);
    ASSERT_FALSE(frame.isEmpty());
    std::vector<std::pair<std::string, suggestions::JustInTimeAction>> acts;
    overlay().setAct(
        [&](const contracts::JustInTimeSuggestion& s, const suggestions::JustInTimeAction& a) {
            acts.push_back({s.id, a});
        });
    beginAsked(
        {{suggestion("s1", "Reply"), "a", false}, {suggestion("s2", "Check the date"), "b", false}},
        frame);
    const QPointF at = points(frame).topLeft() + QPointF(40, 90);
    const QRectF one(at, QSizeF(120, 16));
    const QRectF two(at + QPointF(0, 60), QSizeF(160, 16));
    overlay().place("s1", {one});
    overlay().place("s2", {two, two.translated(0, 20).adjusted(0, 0, -60, 0)});
    ASSERT_TRUE(spinUntil([&] { return allMapped() && overlay().state().tints().size() == 2; }))
        << "the marks or their tints did not come";
    // Each note beside its mark, which lies on Mousepad.
    for (const auto& [id, mark] : {std::pair{"s1", one}, std::pair{"s2", two}}) {
        const QRectF note = overlay().notes().at(id)->frame();
        EXPECT_TRUE(note.adjusted(-20, -20, 20, 20).intersects(mark))
            << id << ": the note at " << note.x() << "," << note.y() << " is away from its mark";
        EXPECT_TRUE(points(frame).contains(note.center())) << id << ": the note is off Mousepad";
    }
    // The collapsed notes: 26 high, sized by their labels.
    ASSERT_TRUE(spinUntil([&] {
        const auto& n = overlay().notes();
        return n.size() == 2 && n.at("s1")->frame().height() == 26 &&
               n.at("s2")->frame().height() == 26;
    })) << "the notes did not take their size";
    // Each panel as wide as its note's face, so that no label is cut.
    for (const auto& entry : overlay().notes()) {
        const auto& note = *entry.second;
        ASSERT_TRUE(note.view());
        EXPECT_TRUE(spinUntil([&] {
            return note.frame().width() >= note.view()->implicitWidth() - 0.5;
        })) << entry.first
            << ": the panel is " << note.frame().width() << " wide, its note "
            << note.view()->implicitWidth();
    }
    for (const auto style :
         {insitu::InSituMarkStyle::highlighter, insitu::InSituMarkStyle::underline,
          insitu::InSituMarkStyle::squiggle, insitu::InSituMarkStyle::glow,
          insitu::InSituMarkStyle::marginBar, insitu::InSituMarkStyle::dot}) {
        // Every frame each canvas shows from here on.
        std::vector<QMetaObject::Connection> counting;
        QElapsedTimer sinceFrame;
        sinceFrame.start();
        int frames = 0;
        for (const auto& [display, canvas] : overlay().canvases()) {
            counting.push_back(QObject::connect(canvas.get(), &QQuickWindow::frameSwapped, [&] {
                ++frames;
                sinceFrame.restart();
            }));
        }
        const bool changes = app->session().ambientMarks().askedStyle() != style;
        app->session().ambientMarks().setAskedStyle(style);
        // Drawn on, then at rest: the canvas's stepping timer stops, and it has drawn in the new
        // style (a squiggle shows from the frame after its picture is made) with no frame since.
        EXPECT_TRUE(spinUntil([&] {
            for (const auto& [display, canvas] : overlay().canvases()) {
                const auto* layers = qobject_cast<insitu::InSituCanvasLayers*>(canvas->view());
                if (!layers || layers->animating()) {
                    return false;
                }
            }
            return (frames > 0 || !changes) && sinceFrame.elapsed() > 300;
        })) << "a canvas kept animating";
        for (const auto& c : counting) {
            QObject::disconnect(c);
        }
        keep(QString::fromStdString(
            name(("marks-" + std::string(insitu::rawValue(style))).c_str())));
    }
    EXPECT_EQ(x.active(), editorWindow) << "Mousepad lost the focus to the marks";

    // The collapsed note is a button named by its label; pressing it runs the suggestion.
    ScreenReader reader;
    const auto note = reader.waitFor("Reply", "AXButton", "Reply");
    ASSERT_TRUE(note) << "the note is not on the bus";
    EXPECT_EQ(reader.act(*note, "AXPress"), platform::ax::AXError::success);
    ASSERT_TRUE(spinUntil([&] { return !acts.empty(); })) << "the note's press ran nothing";
    EXPECT_EQ(acts.front().first, "s1");
    EXPECT_EQ(acts.front().second, suggestions::JustInTimeAction::run());
    acts.clear();

    // The real pointer on the second mark hovers it and opens its card, 340 wide at zoom 1;
    // Mousepad stays active.
    pointTo(two.center());
    EXPECT_TRUE(spinUntil([&] { return overlay().state().markHoverID() == "s2"; }))
        << "the pointer over the mark did not hover it";
    ASSERT_TRUE(spinUntil([&] { return overlay().state().openID() == "s2"; }))
        << "the hovered mark's card did not open";
    EXPECT_TRUE(spinUntil([&] {
        return overlay().notes().at("s2")->frame().width() ==
               insitu::InSituOverlay::cardFootprintWidth;
    })) << overlay().notes().at("s2")->frame().width();
    // Pictured once it has faded in.
    EXPECT_TRUE(spinUntil([&] {
        auto* view = overlay().notes().at("s2")->view();
        auto* card = view ? view->findChild<QQuickItem*>("inSituCardCollapse") : nullptr;
        return card && card->parentItem() && view->opacity() == 1 &&
               card->parentItem()->opacity() == 1;
    })) << "the card did not come on whole";
    keep(QString::fromStdString(name("card")));
    EXPECT_EQ(x.active(), editorWindow) << "the card took the focus";

    // Straight from the mark onto its card in one move: the card stays open, whether the app
    // hears the pointer's motion or the card's enter first.
    {
        bool closed = false;
        const auto watching =
            QObject::connect(&overlay().state(), &insitu::InSituState::openIDChanged,
                             [&] { closed |= !overlay().state().openID(); });
        const auto motions = platform::desktopBackends().pointerMotion->notices();
        pointTo(overlay().notes().at("s2")->frame().center());
        EXPECT_TRUE(spinUntil([&] { return overlay().state().hoveredID() == "s2"; }))
            << "the card never heard the pointer come in: " << pointerState(motions, frame);
        QObject::disconnect(watching);
        EXPECT_FALSE(closed) << "the card closed as the pointer came onto it";
        ASSERT_EQ(overlay().state().openID(), "s2") << pointerState(motions, frame);
    }

    // The card's controls, named and pressed over the bus.
    const auto run = reader.waitFor("Check the date", "AXButton", "Run suggestion");
    ASSERT_TRUE(run) << "the card's run control is not on the bus";
    EXPECT_EQ(reader.act(*run, "AXPress"), platform::ax::AXError::success);
    ASSERT_TRUE(spinUntil([&] { return !acts.empty(); })) << "the card's run ran nothing";
    EXPECT_EQ(acts.back().first, "s2");
    EXPECT_EQ(acts.back().second, suggestions::JustInTimeAction::run());
    acts.clear();
    const auto reject = reader.waitFor("Check the date", "AXButton", "Reject suggestion");
    ASSERT_TRUE(reject) << "the card's reject control is not on the bus";
    EXPECT_EQ(reader.act(*reject, "AXPress"), platform::ax::AXError::success);
    ASSERT_TRUE(spinUntil([&] { return !acts.empty(); })) << "the card's reject did nothing";
    EXPECT_EQ(acts.back().first, "s2");
    EXPECT_EQ(acts.back().second, suggestions::JustInTimeAction::close());
    acts.clear();
    EXPECT_EQ(x.active(), editorWindow);

    // Away from the mark and the card: it closes. Mousepad's top-right corner: at the screen's
    // scale 2 the card, which hangs below the pointer, overhangs Mousepad's bottom-right corner,
    // where the pointer would come onto the card and rightly keep it open.
    const QPointF away = points(frame).topRight() + QPointF(-10, 10);
    for (const auto& [id, note] : overlay().notes()) {
        ASSERT_FALSE(note->frame().contains(away))
            << "the point away lies on the note of " << id << ": " << pointerState(0, frame);
    }
    for (const auto& mark : {one, two}) {
        const auto reach = insitu::InSituOverlay::hoverReach;
        ASSERT_FALSE(mark.adjusted(-reach, -reach, reach, reach).contains(away))
            << "the point away lies on a mark";
    }
    const auto motions = platform::desktopBackends().pointerMotion->notices();
    pointTo(away);
    EXPECT_TRUE(spinUntil([&] { return !overlay().state().openID(); }))
        << "the card stayed open with the pointer away: " << pointerState(motions, frame);

    // A fast stroke of the real pointer down across both marks sweeps them away: their notes
    // fade, then both are minimised.
    app->session().ambientMarks().setIsOn(true);
    ASSERT_TRUE(spinUntil([&] { return allMapped(); })) << "the marks left with ambient marks on";
    // A loaded machine delivers the stroke's moves tens of milliseconds apart, far slower than a
    // hand: the stroke is held to a speed it reaches there (the speed rule itself is tested on
    // the hand-run clock).
    app->session().ambientMarks().setSwipeSpeed(200);
    // Each move waits until the overlay's step has taken it as a sample, as the motion of a real
    // hand comes a sample at a time; the stroke first runs to and fro above the marks until the
    // meter has a measure, then down across both marks.
    const int across = int(one.center().x());
    const auto moveTo = [&](int y) {
        pointTo(QPointF(across, y));
        return spinUntil([&] {
            const auto& trail = overlay().swipeMeter().trail();
            return !trail.empty() && trail.back().point == QPointF(across, y);
        });
    };
    const int above = int(one.top()) - 10;
    for (int k = 0; k < 400; ++k) {
        ASSERT_TRUE(moveTo(k % 2 ? above : above - 60)) << "the pointer's step missed a move";
        const auto& trail = overlay().swipeMeter().trail();
        if (k % 2 && trail.back().at - trail.front().at >= 0.02) {
            break;
        }
    }
    for (int y = above + 40; y < int(two.bottom()) + 20 + 40; y += 40) {
        ASSERT_TRUE(moveTo(y)) << "the pointer's step missed a move";
    }
    EXPECT_TRUE(spinUntil([&] { return acts.size() >= 2; }))
        << "the stroke swept " << acts.size() << " marks away: " << pointerState(0, frame);
    std::set<std::string> swept;
    for (const auto& [id, action] : acts) {
        EXPECT_EQ(action, suggestions::JustInTimeAction::minimize()) << id;
        swept.insert(id);
    }
    EXPECT_EQ(swept, (std::set<std::string>{"s1", "s2"}));
    EXPECT_EQ(x.active(), editorWindow);
    overlay().end();
}

// Passes whose windows were made ahead while they read, used by none, some or all of their marks:
// the windows left waiting are never mapped, so the window manager never lists them and nothing
// can give them the focus, and they draw nothing; with the marks up and still, and again once
// they ended, no window of the overlay swaps a frame; Mousepad stays active through each pass.
TEST_P(InSituOnDesktop, WindowsMadeAheadStayUnseenAndTheOverlayDrawsNothingAtRest) {
    const QRect frame = x.frameOf(editorWindow);
    ASSERT_FALSE(frame.isEmpty());
    bool lostTheFocus = false;
    const auto waitFor = [&](const std::function<bool()>& done,
                             std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return spinUntil(
            [&] {
                lostTheFocus |= x.active() != editorWindow;
                return done();
            },
            limit);
    };
    // The frames each of the overlay's windows swaps while counted, shown or not.
    // (A window the overlay closed drops out; its address may come back as a new window's.)
    std::map<InSituPanel*, std::pair<QPointer<InSituPanel>, int>> frames;
    std::vector<QMetaObject::Connection> counting;
    QElapsedTimer sinceFrame;
    sinceFrame.start();
    const auto countAll = [&] {
        for (auto* w : QGuiApplication::allWindows()) {
            auto* panel = dynamic_cast<InSituPanel*>(w);
            if (panel && (!frames.count(panel) || !frames[panel].first)) {
                frames[panel] = {panel, 0};
                counting.push_back(QObject::connect(panel, &QQuickWindow::frameSwapped, [&, panel] {
                    ++frames[panel].second;
                    sinceFrame.restart();
                }));
            }
        }
    };
    const auto stopCounting = [&] {
        for (const auto& c : counting) {
            QObject::disconnect(c);
        }
        counting.clear();
        frames.clear();
    };
    const auto listed = [&] {
        std::set<std::uint32_t> out;
        auto* r =
            xcb_get_property_reply(x.conn,
                                   xcb_get_property(x.conn, 0, x.root, x.atom("_NET_CLIENT_LIST"),
                                                    XCB_ATOM_WINDOW, 0, 4096),
                                   nullptr);
        if (r) {
            const auto* ids = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
            out.insert(ids, ids + xcb_get_property_value_length(r) / 4);
        }
        free(r);
        return out;
    };
    // Every window of the overlay hidden or never shown by it: unmapped and unlisted, and one
    // never shown has swapped no frame.
    const auto hiddenUnseen = [&](const char* when) {
        const auto wm = listed();
        int hidden = 0;
        for (const auto& [address, counted] : frames) {
            const auto& [panel, swapped] = counted;
            if (!panel || (panel->isVisible() && !panel->isUnshown())) {
                continue;
            }
            ++hidden;
            const auto id = std::uint32_t(panel->winId());
            EXPECT_FALSE(x.mapped(id)) << when << ": a window waiting hidden is mapped";
            EXPECT_FALSE(wm.count(id)) << when << ": the window manager lists a hidden window";
            if (panel->isUnshown()) {
                EXPECT_EQ(swapped, 0) << when << ": a window never shown swapped a frame";
            }
        }
        return hidden;
    };
    // No frame swapped by any of the overlay's windows over a second once they came to rest:
    // each panel shown has drawn, its note faded in, its canvas's steps ended.
    const auto atRest = [&](const char* when) {
        EXPECT_TRUE(waitFor([&] {
            for (auto* p : overlay().stack()) {
                if (!p->isExposed()) {
                    return false;
                }
            }
            for (const auto& [id, note] : overlay().notes()) {
                if (!note->view() || note->view()->opacity() != 1) {
                    return false;
                }
            }
            for (const auto& [display, canvas] : overlay().canvases()) {
                const auto* layers = qobject_cast<insitu::InSituCanvasLayers*>(canvas->view());
                if (canvas->isVisible() && (!layers || layers->animating())) {
                    return false;
                }
            }
            return sinceFrame.elapsed() > 300;
        })) << when
            << ": the overlay's windows never stopped swapping frames";
        const auto swaps = [&] {
            int n = 0;
            for (const auto& [address, counted] : frames) {
                n += counted.second;
            }
            return n;
        };
        const int before = swaps();
        waitFor([&] { return swaps() != before; }, std::chrono::seconds(1));
        EXPECT_EQ(swaps(), before) << when << ": a window of the overlay swapped a frame at rest";
    };
    struct Pass {
        const char* name;
        int marks;
    };
    for (const auto& pass : {Pass{"no mark", 0}, Pass{"one mark", 1}, Pass{"three marks", 3},
                             Pass{"more marks than windows made", 12}}) {
        SCOPED_TRACE(pass.name);
        std::vector<suggestions::JustInTimeModel::Marked> marked;
        marked.reserve(std::size_t(pass.marks));
        for (int i = 0; i < pass.marks; ++i) {
            marked.push_back({suggestion("m" + std::to_string(i), "Note " + std::to_string(i)),
                              "a" + std::to_string(i), false});
        }
        beginAsked(std::move(marked), frame);
        // Made ahead while the pass reads: a canvas and windows for notes, all hidden.
        ASSERT_TRUE(waitFor([&] {
            return overlay().spareNoteCount() > 0 &&
                   overlay().spareCanvasCount() + overlay().canvases().size() > 0;
        })) << "no window was made ahead";
        countAll();
        EXPECT_GT(hiddenUnseen("made ahead"), 1);
        if (pass.marks > 0) {
            sinceFrame.restart();
            for (int i = 0; i < pass.marks; ++i) {
                const int row = i / 2;
                const QPointF at =
                    points(frame).topLeft() + QPointF(40 + (i % 2) * 200, 90 + 24.0 * row);
                overlay().place("m" + std::to_string(i), {QRectF(at, QSizeF(90, 16))});
            }
            ASSERT_TRUE(waitFor([&] {
                return allMapped() && overlay().notes().size() == std::size_t(pass.marks);
            })) << "the marks did not show";
            countAll();
            atRest("marks up");
            hiddenUnseen("marks up");
        }
        overlay().end();
        app->session().justInTime()->setAsked(false);
        sinceFrame.restart();
        countAll();
        atRest("ended");
        for (const auto& [address, counted] : frames) {
            EXPECT_FALSE(counted.first && counted.first->isVisible()) << "a window still shows";
        }
        hiddenUnseen("ended");
        stopCounting();
    }
    EXPECT_FALSE(lostTheFocus) << "Mousepad lost the active window during a pass";
}

// Marks forgotten, and a new mark over Mousepad: its note shows in the window of a note that went,
// named over the bus by its own label, and the real pointer on its mark opens its card there.
TEST_P(InSituOnDesktop, ANewNoteInTheWindowOfOneThatWentOpensItsCardAndIsNamedByItsLabel) {
    const QRect frame = x.frameOf(editorWindow);
    ASSERT_FALSE(frame.isEmpty());
    markEditor();
    ASSERT_TRUE(spinUntil([&] { return allMapped(); })) << "the first notes did not show";
    std::set<InSituPanel*> first;
    for (const auto& [id, note] : overlay().notes()) {
        first.insert(note.get());
    }
    const std::vector<QPointer<InSituPanel>> kept(first.begin(), first.end());
    overlay().end();
    ASSERT_TRUE(spinUntil([&] { return overlay().spareNoteCount() == 3; }))
        << "the windows of the notes that went were not kept";
    const auto mark = openOneMark(suggestion("n1", "Summarise"), frame);
    ASSERT_TRUE(mark);
    auto& note = *overlay().notes().at("n1");
    EXPECT_TRUE(first.count(&note)) << "the note got a window of its own";
    for (const auto& window : kept) {
        ASSERT_TRUE(window) << "a kept window was closed";
        EXPECT_EQ(window->isVisible(), window.data() == &note) << "the others still wait, hidden";
    }
    EXPECT_TRUE(spinUntil([&] {
        return note.frame().width() == insitu::InSituOverlay::cardFootprintWidth;
    })) << note.frame().width();
    ScreenReader reader;
    EXPECT_TRUE(reader.waitFor("Summarise", "AXButton", "Run suggestion"))
        << "the card in the window used again is not on the bus under its note's label";
    EXPECT_EQ(x.active(), editorWindow) << "the card took the focus";
    overlay().end();
}

// A run from the card over Mousepad with the session's own act: the real pointer opens the card,
// its run control pressed over the bus accepts the suggestion through the host, and the card's
// dot flies into the dock's row of the chat the acceptance made, on the session's hand-driven
// clock, while Mousepad keeps the focus.
TEST_P(InSituOnDesktop, ARunFromTheCardFliesIntoTheDocksRowOfItsChat) {
    const QRect frame = x.frameOf(editorWindow);
    ASSERT_FALSE(frame.isEmpty());
    auto& session = app->session();
    auto* hop = session.dockHop();
    auto* dock = session.dock();
    ASSERT_TRUE(hop && dock);
    // The chats of the dock's rows (a row goes by its chat's id).
    const auto chats = [&] {
        std::set<std::string> out;
        for (const auto& row : dock->items()) {
            out.insert(row.id());
        }
        return out;
    };
    const auto before = chats();
    // One the app runs itself, which needs no access.
    auto reply = suggestion("s1", "Reply");
    reply.operationPoint = contracts::OperationPoint::torvane;
    ASSERT_TRUE(openOneMark(reply, frame));
    EXPECT_TRUE(spinUntil([&] {
        auto* view = overlay().notes().at("s1")->view();
        auto* card = view ? view->findChild<QQuickItem*>("inSituCardCollapse") : nullptr;
        return card && card->parentItem() && view->opacity() == 1 &&
               card->parentItem()->opacity() == 1;
    })) << "the card did not come on whole";

    ScreenReader reader;
    const auto run = reader.waitFor("Reply", "AXButton", "Run suggestion");
    ASSERT_TRUE(run) << "the card's run control is not on the bus";
    ASSERT_EQ(reader.act(*run, "AXPress"), platform::ax::AXError::success);
    ASSERT_TRUE(spinUntil([&] { return hop->isBusy(); })) << "the card's run began no hop";
    // The hop waits for the chat the acceptance makes and for its row, then flies into it. The
    // session's hand-driven clock keeps pace with the host's real answers, as the app's does.
    // After a long pass of the event loop the clock catches up in one go, and a whole flight
    // can begin and end between two looks: the arrival is taken as the dock is told of it, and
    // the flight by the paths the hop aimed.
    QElapsedTimer real;
    real.start();
    std::int64_t advanced = 0;
    std::optional<std::string> arriving;
    bool pictured = false;
    bool landed = false;
    const int aimed = hop->aimCount();
    QObject watching;
    QObject::connect(dock, &overlays::AmbientDockModel::arrivingChatIDChanged, &watching, [&] {
        if (const auto& chat = dock->arrivingChatID()) {
            arriving = chat;
            landed = landed || dock->iconLanding(*chat).has_value();
        }
    });
    EXPECT_TRUE(spinUntil(
        [&] {
            for (; advanced + 10 <= real.elapsed(); advanced += 10) {
                app->harness.timers->advance(std::chrono::milliseconds(10));
            }
            QCoreApplication::processEvents();
            if (hop->isHopping() && !pictured) {
                pictured = true;
                keep(QString::fromStdString(name("run-into-dock")));
            }
            return !hop->isBusy();
        },
        std::chrono::seconds(30)))
        << "the hop never ended";
    ASSERT_TRUE(arriving) << "the dot never aimed at a chat's row";
    EXPECT_GT(hop->aimCount(), aimed) << "the dot did not fly";
    EXPECT_FALSE(before.count(*arriving)) << "the dot flew into an earlier chat's row";
    EXPECT_TRUE(landed) << "the dock had no row to land on";
    EXPECT_TRUE(hop->landing()) << "the dot did not aim at the row";
    std::string rows;
    for (const auto& row : dock->items()) {
        rows += " " + row.id();
    }
    EXPECT_TRUE(chats().count(*arriving))
        << "the dock has no row of the accepted chat " << *arriving << "; its rows:" << rows;
    EXPECT_EQ(x.active(), editorWindow) << "the run took the focus from Mousepad";
    overlay().end();
}

// The notes and an open card over Mousepad placed against the screen's right edge and then its
// bottom edge, at the screen's scale: each collapsed note and the card opened by the real
// pointer hovering its mark stay whole on the screen, the card growing left of the mark at the
// right edge and up from it at the bottom.
TEST_P(InSituOnDesktop, NotesAndCardsStayOnScreenAtItsEdges) {
    using platform::windows::pointsFromPixels;
    const QRectF screen = QGuiApplication::primaryScreen()->geometry();
    const QRect root = x.frameOf(x.root);
    struct Edge {
        const char* name;
        bool right;
    };
    for (const Edge edge : {Edge{"right", true}, Edge{"bottom", false}}) {
        SCOPED_TRACE(edge.name);
        // Against the edge, as far as the window manager lets it.
        const QRect before = x.frameOf(editorWindow);
        const std::uint32_t to[] = {
            std::uint32_t(edge.right ? root.width() - before.width() : 40),
            std::uint32_t(edge.right ? 40 : root.height() - before.height())};
        xcb_configure_window(x.conn, editorWindow, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
        x.sync();
        ASSERT_TRUE(spinUntil([&] {
            const QRect now = x.frameOf(editorWindow);
            return edge.right ? now.right() >= root.width() - 40
                              : now.bottom() >= root.height() - 40;
        })) << "Mousepad did not reach the edge";
        const QRect pixels = x.frameOf(editorWindow);
        const QRectF frame = pointsFromPixels(QRectF(pixels));
        beginAsked({{suggestion("s1", "Reply"), "a", false},
                    {suggestion("s2", "Check the date"), "b", false}},
                   pixels);
        // Two marks near the edge, inside the part of Mousepad on the screen.
        const QRectF seen = frame & screen;
        const QRectF one = edge.right ? QRectF(seen.right() - 100, seen.top() + 90, 90, 16)
                                      : QRectF(seen.left() + 40, seen.bottom() - 60, 120, 16);
        const QRectF two = edge.right ? one.translated(0, 60) : one.translated(0, 30);
        overlay().place("s1", {one});
        overlay().place("s2", {two});
        ASSERT_TRUE(spinUntil([&] {
            const auto& n = overlay().notes();
            return allMapped() && n.size() == 2 && n.at("s1")->frame().height() == 26 &&
                   n.at("s2")->frame().height() == 26 && n.at("s1")->view() &&
                   n.at("s1")->view()->opacity() == 1;
        })) << "the notes did not show: "
            << overlay().notes().size() << " notes, mapped " << allMapped() << ", window "
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
            << ", screen " << screen.width() << "x" << screen.height();
        for (const auto& [id, note] : overlay().notes()) {
            EXPECT_TRUE(screen.contains(note->frame()))
                << id << ": the note at " << note->frame().x() << "," << note->frame().y() << " "
                << note->frame().width() << "x" << note->frame().height() << " leaves the screen";
        }
        keep(QString::fromStdString(name(("edge-" + std::string(edge.name) + "-notes").c_str())));

        // The real pointer, coming from Torvane's own window (whose leave the app may read only
        // after the motion onto the mark), on the mark nearest the edge opens its card, whole
        // on the screen.
        const QRectF& hovered = edge.right ? one : two;
        const std::string id = edge.right ? "s1" : "s2";
        comeFromOwnWindow();
        pointTo(hovered.center());
        ASSERT_TRUE(spinUntil([&] { return overlay().state().openID() == id; }))
            << "the hovered mark's card did not open";
        auto& panel = *overlay().notes().at(id);
        ASSERT_TRUE(spinUntil([&] {
            auto* view = panel.view();
            auto* card = view ? view->findChild<QQuickItem*>("inSituCardCollapse") : nullptr;
            return card && card->parentItem() && view->opacity() == 1 &&
                   card->parentItem()->opacity() == 1 &&
                   panel.frame().width() == insitu::InSituOverlay::cardFootprintWidth;
        })) << "the card did not come on whole";
        const QRectF card = panel.frame();
        EXPECT_TRUE(screen.contains(card))
            << "the card at " << card.x() << "," << card.y() << " " << card.width() << "x"
            << card.height() << " leaves the screen " << screen.width() << "x" << screen.height();
        if (edge.right) {
            EXPECT_LE(card.right(), hovered.right() + 1) << "the card did not grow left";
        } else {
            EXPECT_LE(card.bottom(), hovered.bottom() + 1) << "the card did not grow up";
        }
        keep(QString::fromStdString(name(("edge-" + std::string(edge.name) + "-card").c_str())));
        EXPECT_EQ(x.active(), editorWindow) << "the card took the focus";
        x.movePointer(0, 0);
        EXPECT_TRUE(spinUntil([&] { return !overlay().state().openID(); }))
            << "the card stayed open with the pointer away";
        overlay().end();
        ASSERT_TRUE(overlay().stack().empty());
    }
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
