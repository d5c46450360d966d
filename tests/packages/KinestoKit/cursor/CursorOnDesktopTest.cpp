// The agent's cursor on the test desktop: where its window sits in the X server's stacking
// order, that clicks pass through it and the focus stays put, the path it travels, its shape
// with and without a compositor, and what the screen shows of it, all read from the X server
// itself. The cursor's clock is injected, so animations step frame by frame and the display
// is read between two frames.
#include "KinestoKit/cursor/SoftwareCursorOverlay.h"
#include "platform/cursor/QtCursorDesktop.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/desktop/PeerApp.h"
#include "tests/packages/KinestoKit/cursor/GlyphReference.h"
#include "tests/packages/KinestoKit/cursor/TickedCursorDesktop.h"

#include <QGuiApplication>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using namespace kinesto;
using kinesto::testing::GlyphPose;
using kinesto::testing::TickedCursorDesktop;
using torvane::platform::desktopBackends;
using torvane::platform::cursor::QtCursorDesktop;
using torvane::platform::windows::WindowInfo;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;

namespace {

// The tip inside the cursor window, from its top-left corner.
constexpr CursorPoint tipAnchor{60.35, 55.7};
constexpr double tick = 1.0 / 60;
// The flag of WM_HINTS that says the input field is set.
constexpr std::uint32_t inputHintFlag = 1;

template <class T>
std::unique_ptr<T, void (*)(void*)> owned(T* reply) {
    return {reply, &std::free};
}

// The display as another client sees it, through a connection of its own.
class Display {
public:
    Display()
        : c_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~Display() { xcb_disconnect(c_); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    xcb_atom_t atom(const char* name) {
        auto r = owned(xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The root's children, bottom to top.
    std::vector<xcb_window_t> stack() {
        auto tree = owned(xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr));
        if (!tree) {
            return {};
        }
        auto* children = xcb_query_tree_children(tree.get());
        return {children, children + xcb_query_tree_children_length(tree.get())};
    }
    // Where a child of the root lies in the stacking order (0 at the bottom); -1 when it is
    // no child of the root.
    int position(xcb_window_t w) {
        auto s = stack();
        auto it = std::find(s.begin(), s.end(), w);
        return it == s.end() ? -1 : int(it - s.begin());
    }
    // The mapped child of the root on top of all others.
    xcb_window_t topmostShown() {
        auto s = stack();
        for (auto it = s.rbegin(); it != s.rend(); ++it) {
            auto a = owned(
                xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, *it), nullptr));
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE) {
                return *it;
            }
        }
        return XCB_NONE;
    }
    // The window's ancestor that is a child of the root: the window manager's frame.
    xcb_window_t frameOf(xcb_window_t w) {
        for (;;) {
            auto tree = owned(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
            if (!tree || tree->parent == XCB_NONE) {
                return XCB_NONE;
            }
            if (tree->parent == root_) {
                return w;
            }
            w = tree->parent;
        }
    }
    QPoint origin(xcb_window_t w) {
        auto r = owned(xcb_translate_coordinates_reply(
            c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr));
        return r ? QPoint(r->dst_x, r->dst_y) : QPoint(-100000, -100000);
    }
    int depth(xcb_window_t w) {
        auto g = owned(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
        return g ? g->depth : 0;
    }
    bool overrideRedirect(xcb_window_t w) {
        auto a =
            owned(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
        return a && a->override_redirect;
    }

    // What the screen shows there.
    QImage grab(QRect r) {
        auto image = owned(xcb_get_image_reply(
            c_,
            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, std::int16_t(r.x()),
                          std::int16_t(r.y()), std::uint16_t(r.width()), std::uint16_t(r.height()),
                          ~0u),
            nullptr));
        if (!image) {
            return {};
        }
        QImage out(r.size(), QImage::Format_RGB32);
        const auto* data = xcb_get_image_data(image.get());
        for (int y = 0; y < r.height(); ++y) {
            std::memcpy(out.scanLine(y), data + std::size_t(y) * std::size_t(r.width()) * 4,
                        std::size_t(r.width()) * 4);
        }
        return out;
    }
    QColor pixel(QPoint p) { return grab(QRect(p, QSize(1, 1))).pixelColor(0, 0); }

    xcb_window_t focus() {
        auto r = owned(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        return r ? r->focus : XCB_NONE;
    }
    std::vector<std::uint32_t> cardinals(xcb_window_t w, const char* property, xcb_atom_t type) {
        auto r = owned(xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, atom(property), type, 0, 1024), nullptr));
        std::vector<std::uint32_t> out;
        if (r && r->format == 32) {
            auto* v = static_cast<std::uint32_t*>(xcb_get_property_value(r.get()));
            out.assign(v, v + xcb_get_property_value_length(r.get()) / 4);
        }
        return out;
    }
    std::optional<xcb_window_t> activeWindow() {
        auto v = cardinals(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
        return v.empty() ? std::nullopt : std::optional(v[0]);
    }
    std::vector<std::uint32_t> managedWindows() {
        return cardinals(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    }
    // The ICCCM input hint: none when the window sets none.
    std::optional<bool> inputHint(xcb_window_t w) {
        auto v = cardinals(w, "WM_HINTS", XCB_ATOM_WM_HINTS);
        if (v.size() < 2 || !(v[0] & inputHintFlag)) {
            return std::nullopt;
        }
        return v[1] != 0;
    }

    bool boundingShaped(xcb_window_t w) {
        auto r = owned(xcb_shape_query_extents_reply(c_, xcb_shape_query_extents(c_, w), nullptr));
        return r && r->bounding_shaped;
    }
    QRegion shape(xcb_window_t w, xcb_shape_kind_t kind) {
        auto r = owned(
            xcb_shape_get_rectangles_reply(c_, xcb_shape_get_rectangles(c_, w, kind), nullptr));
        QRegion region;
        if (!r) {
            return region;
        }
        auto* rects = xcb_shape_get_rectangles_rectangles(r.get());
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(r.get()); ++i) {
            region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
        }
        return region;
    }

    xcb_window_t selectionOwner(const char* selection) {
        auto r = owned(xcb_get_selection_owner_reply(
            c_, xcb_get_selection_owner(c_, atom(selection)), nullptr));
        return r ? r->owner : XCB_NONE;
    }

    // A left click there, as the user would make it.
    void click(QPoint p) {
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, std::int16_t(p.x()),
                            std::int16_t(p.y()), 0);
        xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c_);
    }

private:
    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_NONE;
};

// Returns once the X server has handled every request the application's own connection sent
// so far, so that what a test reads through its own connection includes them.
void syncApplication() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    auto* c = x11->connection();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// An app's window once the window list shows it.
std::optional<WindowInfo> listed(pid_t pid, const std::string& title) {
    std::optional<WindowInfo> found;
    waitUntil([&] {
        for (auto& w :
             desktopBackends().windows->windowList(0, 0).value_or(std::vector<WindowInfo>{})) {
            if (w.ownerPID == pid && w.name == title && w.onScreen && w.bounds) {
                found = w;
                return true;
            }
        }
        return false;
    });
    return found;
}

CursorPoint centre(const WindowInfo& w) {
    return {w.bounds->x + w.bounds->width / 2, w.bounds->y + w.bounds->height / 2};
}

bool isInk(QColor c) {
    return std::abs(c.red() - 43) <= 3 && std::abs(c.green() - 43) <= 3 &&
           std::abs(c.blue() - 43) <= 3;
}

QColor fill(const char* name) {
    return QColor(QString::fromLatin1(name));
}

// A cursor of its own on the real display, with an injected clock, looking windows up in
// the X11 window list.
class CursorOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        overlay.setWindowServer(desktopBackends().windows);
    }

    xcb_window_t cursor() const { return overlay.panel() ? overlay.panel()->windowNumber() : 0; }
    // One tick of the idle sway, then the display has handled what the cursor asked of it.
    void idleTick() {
        desktop.advance(tick);
        syncApplication();
    }
    bool directlyAbove(xcb_window_t frame) {
        const int below = x.position(frame);
        return below >= 0 && x.position(cursor()) == below + 1;
    }
    // The pose the screen shows: the view's, moved by the fraction of a point the window's
    // whole-pixel position left over.
    GlyphPose shownPose() const {
        const auto view = *overlay.view();
        const auto tip = *overlay.state().displayedTipPosition;
        const double ox = tip.x - tipAnchor.x, oy = tip.y - tipAnchor.y;
        return {view.lean,
                view.clickProgress,
                {view.cursorBodyOffset.dx + ox - std::floor(ox),
                 view.cursorBodyOffset.dy + oy - std::floor(oy)}};
    }
    // What the screen shows of the cursor window, once it matches the reference (the app
    // paints on its own time); the last picture when it never does.
    QImage shownFace(const QImage& reference, QColor background) {
        QImage shown;
        waitUntil([&] {
            desktop.advance(0);
            syncApplication();
            shown = x.grab(QRect(x.origin(cursor()), QSize(126, 126)));
            return kinesto::testing::compareWithGlyphReference(shown, reference, background)
                .matches();
        });
        return shown;
    }

    QtCursorDesktop real;
    TickedCursorDesktop desktop{real};
    VisualCursorSupport support;
    SoftwareCursorOverlay overlay{desktop, support,
                                  [](const std::string&) { return std::nullopt; }};
    Display x;
};

} // namespace

TEST_F(CursorOnDesktop, StaysDirectlyAboveItsTargetUnderWindowsRaisedOverIt) {
    auto target = PeerApp::startTestApp(
        {"--fill", "#3366cc", "--title", "Target", "--size", "500x400", "--pos", "300,300"});
    auto targetWindow = listed(target.pid(), "Target");
    ASSERT_TRUE(targetWindow);
    auto cover = PeerApp::startTestApp(
        {"--fill", "#cc3333", "--title", "Cover", "--size", "300x200", "--pos", "600,500"});
    auto coverWindow = listed(cover.pid(), "Cover");
    ASSERT_TRUE(coverWindow);
    const auto targetFrame = x.frameOf(*targetWindow->number);
    const auto coverFrame = x.frameOf(*coverWindow->number);
    ASSERT_TRUE(waitUntil([&] { return x.position(coverFrame) > x.position(targetFrame); }));
    auto raise = [&](PeerApp& app, xcb_window_t frame, xcb_window_t over) {
        app.send("raise");
        ASSERT_TRUE(app.waitForLine("ok raise"));
        ASSERT_TRUE(waitUntil([&] { return x.position(frame) > x.position(over); }));
    };
    auto coverOnTop = [&] {
        return directlyAbove(targetFrame) && x.position(coverFrame) > x.position(cursor());
    };
    // The three windows in the server's stacking order, bottom to top, for a failure to show
    // who moved last: the window manager or the cursor.
    auto order = [&] {
        std::string out;
        for (auto w : x.stack()) {
            const char* name = w == targetFrame  ? "target"
                               : w == coverFrame ? "cover"
                               : w == cursor()   ? "cursor"
                                                 : nullptr;
            if (name) {
                out += out.empty() ? name : std::string(", ") + name;
            }
        }
        return "bottom to top: " + out;
    };

    const CursorTargetWindow aim{*targetWindow->number, 0};
    const CursorPoint point = centre(*targetWindow);
    overlay.moveCursor(point, aim);
    desktop.runFrames();
    syncApplication();
    EXPECT_TRUE(coverOnTop()) << "the cursor is not right above its target, under the cover; "
                              << order();
    overlay.settle(point, aim);

    // The target raised (as a click on it does): the cursor stays right above it, in front.
    raise(target, targetFrame, coverFrame);
    idleTick();
    EXPECT_TRUE(directlyAbove(targetFrame));
    EXPECT_EQ(x.topmostShown(), cursor());

    // The cover raised over the target: the window manager puts it under the windows it
    // does not manage, so the cursor shows over the cover until its next idle tick puts it
    // back right above its target. jwm restacks the pair once for the raise and once more
    // for the activation that comes with it; on a loaded desktop the second restack may land
    // after that tick and put the target over the cursor (never the cursor over the cover),
    // which the tick after it mends. So the cursor is under the cover from its next tick on,
    // and right above its target once the window manager is done.
    auto cursorUnderCover = [&] { return x.position(cursor()) < x.position(coverFrame); };
    auto ticksUntilCoverOnTop = [&] {
        return waitUntil([&] {
            if (coverOnTop()) {
                return true;
            }
            idleTick();
            return coverOnTop();
        });
    };
    raise(cover, coverFrame, targetFrame);
    ASSERT_GT(x.position(cursor()), x.position(coverFrame));
    idleTick();
    EXPECT_TRUE(cursorUnderCover()) << order();
    EXPECT_TRUE(ticksUntilCoverOnTop()) << order();

    // The same during a move, from one frame to the next.
    raise(target, targetFrame, coverFrame);
    idleTick();
    std::optional<bool> underCoverNextFrame;
    std::string orderNextFrame;
    bool rightAboveDuringMove = false;
    const int start = desktop.clock().frames();
    desktop.clock().onFrame([&](int n) {
        if (n == start + 10) {
            raise(cover, coverFrame, targetFrame);
            ASSERT_GT(x.position(cursor()), x.position(coverFrame));
        } else if (n > start + 10) {
            syncApplication();
            if (n == start + 11) {
                underCoverNextFrame = cursorUnderCover();
                orderNextFrame = order();
            }
            rightAboveDuringMove = rightAboveDuringMove || coverOnTop();
        }
    });
    const CursorPoint next{point.x - 150, point.y - 100};
    overlay.moveCursor(next, aim);
    desktop.runFrames();
    desktop.clock().onFrame({});
    EXPECT_EQ(underCoverNextFrame, std::optional(true)) << orderNextFrame;
    EXPECT_TRUE(rightAboveDuringMove) << order();
    EXPECT_EQ(overlay.state().activeTargetWindow, aim);

    // The target closes: the cursor goes to the front.
    overlay.settle(next, aim);
    target.stop();
    ASSERT_TRUE(waitUntil([&] { return !overlay.isWindowPresent(aim.windowID); }));
    idleTick();
    EXPECT_EQ(x.topmostShown(), cursor());
    EXPECT_FALSE(overlay.state().activeTargetWindow);
}

TEST_F(CursorOnDesktop, FollowsThePlannedPathFrameByFrame) {
    auto target = PeerApp::startTestApp(
        {"--fill", "#3366cc", "--title", "Path", "--size", "900x600", "--pos", "500,300"});
    auto targetWindow = listed(target.pid(), "Path");
    ASSERT_TRUE(targetWindow);
    const CursorTargetWindow aim{*targetWindow->number, 0};
    const auto& b = *targetWindow->bounds;

    struct Sample {
        QPoint origin;
        CursorPoint displayed;
    };
    std::vector<Sample> samples;
    desktop.clock().onFrame([&](int) {
        syncApplication();
        samples.push_back({x.origin(cursor()), *overlay.state().displayedTipPosition});
    });
    // In from the screen's corner, then along the window's upper edge, where the model's
    // own favourite bulges out of the window and the window's own paths do not.
    const auto screen = *desktop.mainScreen();
    const CursorPoint flyIn{tipAnchor.x, screen.frame.height - (126 - tipAnchor.y)};
    const CursorPoint first{b.x + 150, b.y + 20};
    const CursorPoint second{b.maxX() - 150, b.y + 20};
    // The tip trails its point along the curve by a little, plus the pixel's rounding; where
    // the screen's edge cuts the path, the spring rounds the corner the clamped path makes.
    struct Move {
        const char* name = "";
        CursorPoint from, to;
        double tolerance = 0;
        bool windowChoosesPath = false;
    } moves[] = {{"fly-in", flyIn, first, 10, false}, {"along the edge", first, second, 4, true}};
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        // A move starts where the cursor shows, which trails the previous target a little.
        const CursorPoint from = overlay.state().displayedTipPosition.value_or(m.from);
        const auto planned = overlay.bestMotionCandidate(from, m.to, aim).path;
        if (m.windowChoosesPath) {
            const auto own = overlay.bestMotionCandidate(from, m.to, std::nullopt).path;
            ASSERT_GT(overlay.windowConstraintHitCount(planned, aim, cursor()),
                      overlay.windowConstraintHitCount(own, aim, cursor()))
                << "the window does not change the path here";
        }
        samples.clear();
        overlay.moveCursor(m.to, aim);
        desktop.runFrames();
        // The spring's travel time, 1.429 s at the move's tempo, in frames of 1/120 s (the
        // second move comes right after the first: 0.6 of it).
        ASSERT_FALSE(samples.empty());
        EXPECT_NEAR(double(samples.size()), 343.0 / 240 * overlay.state().tempo * 120, 1.01);
        double offPath = 0;
        for (const auto& s : samples) {
            // The window is where the cursor placed it, to the whole pixel.
            EXPECT_EQ(s.origin, QPoint(int(std::floor(s.displayed.x - tipAnchor.x)),
                                       int(std::floor(s.displayed.y - tipAnchor.y))));
            const CursorPoint shown{s.origin.x() + tipAnchor.x, s.origin.y() + tipAnchor.y};
            // The path as the cursor can follow it: its window stays on the screen.
            double best = INFINITY;
            for (int i = 0; i <= 2000; ++i) {
                best = std::min(
                    best, distance(shown, overlay.clampTipPosition(planned.point(i / 2000.0))));
            }
            offPath = std::max(offPath, best);
        }
        EXPECT_LT(offPath, m.tolerance);
        EXPECT_LT(distance(*overlay.state().displayedTipPosition, m.to), 1.0);
    }
    desktop.clock().onFrame({});
}

// The test app with its buttons, shared by the cases that click and watch the focus.
class CursorOverTestApp : public CursorOnDesktop {
protected:
    static void SetUpTestSuite() {
        app_ = std::make_unique<PeerApp>(PeerApp::startTestApp(
            {"--rows", "5", "--size", "700x500", "--pos", "200,150", "--title", "Buttons"}));
        window_ = listed(app_->pid(), "Buttons");
        increment_ = buttonFrame("Increment");
    }
    static void TearDownTestSuite() { app_.reset(); }
    void SetUp() override {
        CursorOnDesktop::SetUp();
        ASSERT_TRUE(window_) << "the test app's window never showed";
        ASSERT_TRUE(increment_) << "the test app's button never showed on the accessibility bus";
        app_->send("raise");
        ASSERT_TRUE(app_->waitForLine("ok raise"));
        ASSERT_TRUE(waitUntil([&] { return x.activeWindow() == window_->number; }));
    }

    // A button's frame on the screen, from the app's accessibility tree.
    static std::optional<QRectF> buttonFrame(const std::string& title) {
        using namespace torvane::platform::ax;
        const auto* ax = desktopBackends().accessibility;
        if (!ax) {
            return std::nullopt;
        }
        std::optional<QRectF> found;
        waitUntil([&] {
            auto entries =
                ax->readTree(ax->applicationElement(app_->pid()),
                             {{"AXRole", "AXTitle", "AXPosition", "AXSize"}, false, {}, 0, 0});
            for (const auto& e : entries.value_or(std::vector<TreeReadEntry>{})) {
                auto* role = asString(e.attributes.at(0).value);
                auto* name = asString(e.attributes.at(1).value);
                auto& position = e.attributes.at(2).value;
                auto& size = e.attributes.at(3).value;
                if (role && *role == "AXButton" && name && *name == title && position && size) {
                    auto p = std::get<Point>(*position);
                    auto s = std::get<Size>(*size);
                    found = QRectF(p.x, p.y, s.width, s.height);
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    CursorTargetWindow aim() const { return {*window_->number, 0}; }

    static std::unique_ptr<PeerApp> app_;
    static std::optional<WindowInfo> window_;
    static std::optional<QRectF> increment_;
};
std::unique_ptr<PeerApp> CursorOverTestApp::app_;
std::optional<WindowInfo> CursorOverTestApp::window_;
std::optional<QRectF> CursorOverTestApp::increment_;

TEST_F(CursorOverTestApp, AClickOnTheFaceReachesTheWindowBelow) {
    // The ring's right rim over the button's middle.
    const QPoint button = increment_->center().toPoint();
    const CursorPoint tip{button.x() - 7.0, button.y() + 0.0};
    overlay.moveCursor(tip, aim());
    desktop.runFrames();
    overlay.settle(tip, aim());
    for (int i = 0; i < 120; ++i) {
        desktop.advance(tick); // the trailing springs come to rest
    }
    syncApplication();
    ASSERT_TRUE(directlyAbove(x.frameOf(*window_->number)));
    ASSERT_TRUE(waitUntil([&] {
        desktop.advance(0);
        return isInk(x.pixel(button));
    })) << "the face does not show over the button";

    x.click(button);
    EXPECT_TRUE(app_->waitForLine("pressed Increment"));
    // The click went through, and the face still shows there.
    EXPECT_TRUE(isInk(x.pixel(button)));
}

TEST_F(CursorOverTestApp, NeverTakesTheFocus) {
    const auto focus = x.focus();
    const auto active = x.activeWindow();
    ASSERT_EQ(active, window_->number);
    const QPoint button = increment_->center().toPoint();
    const CursorPoint point{button.x() + 0.0, button.y() + 0.0};
    auto unchanged = [&](const char* after) {
        syncApplication();
        EXPECT_EQ(x.focus(), focus) << "after " << after;
        EXPECT_EQ(x.activeWindow(), active) << "after " << after;
    };
    overlay.moveCursor(point, aim());
    desktop.runFrames();
    unchanged("a move");
    overlay.pulseClick(point, 2, MouseButtonKind::left, aim());
    desktop.runFrames();
    unchanged("a pulse");
    overlay.settle(point, aim());
    for (int i = 0; i < 30; ++i) {
        idleTick();
    }
    unchanged("a settle and its sway");

    // The window manager never sees the window, the window asks for no input and takes
    // none: its input shape is empty.
    const auto w = cursor();
    EXPECT_TRUE(x.overrideRedirect(w));
    const auto managed = x.managedWindows();
    EXPECT_EQ(std::count(managed.begin(), managed.end(), w), 0);
    EXPECT_EQ(x.inputHint(w), std::optional(false));
    EXPECT_EQ(x.cardinals(w, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM),
              std::vector<std::uint32_t>{x.atom("_NET_WM_WINDOW_TYPE_DND")});
    EXPECT_TRUE(x.shape(w, XCB_SHAPE_SK_INPUT).isEmpty());
}

TEST_F(CursorOnDesktop, ShapedWithoutACompositorAndTranslucentWithOne) {
    const char* blue = "#3366cc";
    auto target = PeerApp::startTestApp(
        {"--fill", blue, "--title", "Backdrop", "--size", "600x500", "--pos", "900,200"});
    auto targetWindow = listed(target.pid(), "Backdrop");
    ASSERT_TRUE(targetWindow);
    ASSERT_EQ(x.selectionOwner("_NET_WM_CM_S0"), XCB_NONE) << "a compositor runs already";
    const CursorTargetWindow aim{*targetWindow->number, 0};
    const CursorPoint point = centre(*targetWindow);
    auto show = [&] {
        overlay.reset(false);
        overlay.moveCursor(point, aim);
        desktop.runFrames();
        overlay.settle(point, aim);
        for (int i = 0; i < 120; ++i) {
            desktop.advance(tick); // the trailing springs come to rest
        }
        syncApplication();
    };

    // No compositor: the window's shape is the face, every frame, and the target shows
    // around it.
    show();
    const auto w = cursor();
    ASSERT_TRUE(x.boundingShaped(w));
    auto faceShape = [&](const char* when) {
        const QImage reference = kinesto::testing::glyphReference(shownPose(), 1);
        const QRegion shape = x.shape(w, XCB_SHAPE_SK_BOUNDING);
        int wrong = 0;
        for (int py = 0; py < 126; ++py) {
            for (int px = 0; px < 126; ++px) {
                const QRgb e = reference.pixel(px, py);
                if (qAlpha(e) != 0 && qAlpha(e) != 255) {
                    continue; // along an outline
                }
                if (shape.contains(QPoint(px, py)) != (qAlpha(e) == 255) && ++wrong <= 3) {
                    ADD_FAILURE() << when << ": pixel " << px << "," << py << " is "
                                  << (qAlpha(e) ? "face" : "clear") << " but "
                                  << (qAlpha(e) ? "outside" : "inside") << " the shape";
                }
            }
        }
        EXPECT_EQ(wrong, 0) << when;
    };
    faceShape("at rest");
    std::optional<bool> hopped;
    desktop.clock().onFrame([&](int) {
        if (!hopped && overlay.view()->clickProgress > 0.8) {
            syncApplication();
            faceShape("mid-click");
            hopped = true;
        }
    });
    overlay.pulseClick(point, 1, MouseButtonKind::left, aim);
    desktop.runFrames();
    desktop.clock().onFrame({});
    EXPECT_TRUE(hopped);
    for (int i = 0; i < 60; ++i) {
        desktop.advance(tick);
    }
    syncApplication();
    {
        const QImage reference = kinesto::testing::glyphReference(shownPose(), 1);
        kinesto::testing::expectMatchesGlyphReference(shownFace(reference, fill(blue)), reference,
                                                      "shaped, on the screen", fill(blue));
    }

    // With a compositor: a 32-bit window, unshaped, whose clear pixels show the target.
    auto compositor = PeerApp::start("xcompmgr");
    ASSERT_TRUE(waitUntil([&] { return x.selectionOwner("_NET_WM_CM_S0") != XCB_NONE; }))
        << "the compositor did not start";
    show();
    EXPECT_FALSE(x.boundingShaped(cursor()));
    EXPECT_EQ(x.depth(cursor()), 32);
    {
        const QImage reference = kinesto::testing::glyphReference(shownPose(), 1);
        const QImage shown = shownFace(reference, fill(blue));
        kinesto::testing::expectMatchesGlyphReference(shown, reference, "composited, on the screen",
                                                      fill(blue));
        // The soft shadow darkens the target just below the face.
        const QColor below = shown.pixelColor(int(tipAnchor.x), int(tipAnchor.y + 10.3));
        EXPECT_LT(below.blue(), fill(blue).blue() - 20);
    }
    // Every frame is drawn: mid-click the screen shows the click's hop, not the face of the
    // frame at which the window was last exposed (with a compositor nothing else exposes it).
    std::optional<bool> clicked;
    desktop.clock().onFrame([&](int) {
        if (clicked || overlay.view()->clickProgress <= 0.8) {
            return;
        }
        clicked = true;
        const QImage reference = kinesto::testing::glyphReference(shownPose(), 1);
        QImage shown;
        waitUntil([&] {
            QCoreApplication::processEvents();
            syncApplication();
            shown = x.grab(QRect(x.origin(cursor()), QSize(126, 126)));
            return kinesto::testing::compareWithGlyphReference(shown, reference, fill(blue))
                .matches();
        });
        kinesto::testing::expectMatchesGlyphReference(shown, reference, "composited, mid-click",
                                                      fill(blue));
    });
    overlay.pulseClick(point, 1, MouseButtonKind::left, aim);
    desktop.runFrames();
    desktop.clock().onFrame({});
    EXPECT_TRUE(clicked);
    for (int i = 0; i < 60; ++i) {
        desktop.advance(tick);
    }

    // The compositor goes away while the cursor shows: from its next frame on the window is
    // shaped again, and the target shows around the face, not the window's clear square.
    compositor.stop();
    ASSERT_TRUE(waitUntil([&] { return x.selectionOwner("_NET_WM_CM_S0") == XCB_NONE; }));
    idleTick();
    EXPECT_TRUE(x.boundingShaped(cursor()));
    faceShape("after the compositor left");
    {
        const QImage reference = kinesto::testing::glyphReference(shownPose(), 1);
        kinesto::testing::expectMatchesGlyphReference(shownFace(reference, fill(blue)), reference,
                                                      "after the compositor left", fill(blue));
    }

    // And back: a compositor that starts while the cursor shows gets the translucent window.
    auto again = PeerApp::start("xcompmgr");
    ASSERT_TRUE(waitUntil([&] { return x.selectionOwner("_NET_WM_CM_S0") != XCB_NONE; }));
    idleTick();
    EXPECT_FALSE(x.boundingShaped(cursor()));
    again.stop();
    ASSERT_TRUE(waitUntil([&] { return x.selectionOwner("_NET_WM_CM_S0") == XCB_NONE; }));
}

TEST(SharedCursor, LooksWindowsUpInTheDesktopsWindowList) {
    auto app = PeerApp::startTestApp(
        {"--fill", "#33aa66", "--title", "Listed", "--size", "200x150", "--pos", "60,60"});
    auto window = listed(app.pid(), "Listed");
    ASSERT_TRUE(window);
    auto& shared = SoftwareCursorOverlay::shared();
    EXPECT_TRUE(shared.isWindowPresent(*window->number));
    EXPECT_FALSE(shared.isWindowPresent(0x7fffff));
    app.stop();
    EXPECT_TRUE(waitUntil([&] { return !shared.isWindowPresent(*window->number); }));
}

int main(int argc, char** argv) {
    if (!torvane::testing::onTestDesktop()) {
        return torvane::testing::runDesktopTests(argc, argv); // says where to run it
    }
    // The cursor's windows need a GUI application on the test desktop's display.
    QGuiApplication app(argc, argv);
    return torvane::testing::runDesktopTests(argc, argv);
}
