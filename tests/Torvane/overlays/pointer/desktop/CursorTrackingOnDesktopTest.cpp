// The pointer-following panel on the test desktop, over a real app that keeps the focus: the
// icon's window bypasses the window manager, follows XTEST pointer motion through XInput2, is
// mirrored at the screen's right and bottom edges, and never takes the focus; the contrast
// sampler reads the screen around it (black, white, the app's busy widgets) and the plate
// follows; without a compositing manager the window is cut to a solid plate, with xcompmgr it is
// translucent. Pictures in build/screenshots/overlays-icon-*.png: over black, white and busy
// backgrounds, with and without the compositor, the reminder's two turns and the screen's edges.

#include "Torvane/kit/OverlayTimers.h"
#include "Torvane/overlays/pointer/CursorAdaptiveIcon.h"
#include "Torvane/overlays/pointer/CursorTrackingOverlay.h"
#include "platform/screenshot/X11ScreenCapture.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRasterWindow>
#include <QScreen>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <optional>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)

using namespace torvane;
using namespace torvane::overlays;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;

namespace {

using Looker = torvane::testing::DisplayLooker;

bool spin(const std::function<bool()>& condition) {
    return waitUntil([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return condition();
    });
}

// A backdrop beside the user's app: black on the left half, white on the right, out of the
// window manager's hands so that it lies exactly there.
class Backdrop final : public QRasterWindow {
public:
    Backdrop() {
        setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                 Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
        setGeometry(0, 0, 2560, 900);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, 0, 1280, 900), Qt::black);
        p.fillRect(QRect(1280, 0, 1280, 900), Qt::white);
    }
};

QString screenshots() {
    const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
    QDir().mkpath(dir);
    return dir;
}

// The screen around a rectangle, saved as it is and three times as large.
QImage keep(platform::screenshot::ScreenCapture& screen, const QRect& around, const QString& name) {
    const auto image = screen.captureArea(around.adjusted(-24, -24, 24, 24) &
                                          QGuiApplication::primaryScreen()->geometry());
    if (!image) {
        ADD_FAILURE() << "the screen could not be read for " << name.toStdString();
        return {};
    }
    image->save(screenshots() + "/overlays-icon-" + name + ".png");
    image->scaled(image->size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .save(screenshots() + "/overlays-icon-" + name + "-enlarged.png");
    return *image;
}

// One colour over a part of the screen, drawn again on demand.
class Plain final : public QRasterWindow {
public:
    explicit Plain(const QRect& where) {
        setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                 Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
        setGeometry(where);
    }
    void paint(QColor colour) {
        colour_ = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), colour_);
    }

private:
    QColor colour_ = Qt::black;
};

// Whether the sampler's sample is that of plain white or plain black.
bool sampled(const CursorBackgroundContrast& contrast, Qt::GlobalColor plain) {
    return contrast.hasSample() &&
           (plain == Qt::white ? contrast.luminance() > 0.99 : contrast.luminance() < 0.01);
}

// The desktops the icon meets: without a compositing manager, its window cut to the plate, and
// under xcompmgr, translucent.
struct Desktop {
    const char* name;
    bool composited;
};
constexpr Desktop desktops[] = {{"no compositor", false}, {"xcompmgr", true}};

// The compositing manager of a case, running until the case ends.
class CompositorOf {
public:
    explicit CompositorOf(const Desktop& desktop) {
        EXPECT_FALSE(x_.compositorRuns()) << "a compositor runs already";
        if (desktop.composited) {
            compositor_.emplace(PeerApp::start("xcompmgr"));
            EXPECT_TRUE(spin([&] { return x_.compositorRuns(); }))
                << "the compositor did not start";
        }
    }
    ~CompositorOf() {
        if (compositor_) {
            compositor_->stop();
            EXPECT_TRUE(spin([&] { return !x_.compositorRuns(); }));
        }
    }

private:
    Looker x_;
    std::optional<PeerApp> compositor_;
};

struct IconOnDesktop {
    QQmlEngine engine;
    CursorTrackingOverlay overlay;
    Looker x;

    explicit IconOnDesktop(CursorTrackingOverlay::Dependencies dependencies = {})
        : overlay(std::move(dependencies)) {
        engine.addImportPath(QStringLiteral(":/qt/qml"));
    }

    QSizeF show(const std::string& caption, std::optional<RightClickGesture> reminder = {}) {
        const CursorIconParameters icon{"sparkles", caption, false};
        const auto size = cursoricon::size(icon, 13, reminder);
        auto content =
            cursoricon::make(engine, icon, 13, reminder, overlay.contrast(), overlay.side());
        EXPECT_TRUE(content);
        overlay.show(size, {8, 8}, QPointF(0, 0), true, false, false, std::move(content));
        overlay.sampleBackground(QRectF(QPointF(0, 0), size));
        return size;
    }
    std::uint32_t window() const { return std::uint32_t(overlay.iconWindow()->winId()); }
    // Moves the pointer and waits for the icon to be where it should be.
    bool pointTo(int px, int py) {
        x.movePointer(px, py);
        return spin([&] {
            const auto at = x.origin(window());
            return at && QPointF(*at) == overlay.currentFrame().topLeft() &&
                   QCursor::pos() == QPoint(px, py) &&
                   overlay.frame(overlay.currentFrame().size()) == overlay.currentFrame();
        });
    }
    QRect frame() const { return overlay.currentFrame().toAlignedRect(); }
};

} // namespace

TEST(CursorTrackingOnDesktop, TheIconFollowsThePointerOverAnAppThatKeepsTheFocus) {
    Looker x;
    auto app = PeerApp::startTestApp({"--pos", "100,1000", "--size", "900x500", "--title", "Busy"});
    ASSERT_TRUE(spin([&] { return x.nameOf(x.active()) == "Busy"; }))
        << "the test app never became active";
    const auto user = x.active();
    Backdrop backdrop;
    backdrop.show();
    ASSERT_TRUE(spin([&] { return backdrop.isExposed(); }));
    ASSERT_FALSE(x.compositorRuns()) << "a compositor runs already";

    auto screen = platform::screenshot::connectX11();
    ASSERT_TRUE(screen);
    IconOnDesktop icon;
    icon.x.movePointer(300, 300);
    ASSERT_TRUE(spin([&] { return QCursor::pos() == QPoint(300, 300); }));
    const auto size = icon.show("Open notes");
    ASSERT_TRUE(spin([&] { return icon.overlay.iconWindow()->isExposed(); }));
    EXPECT_TRUE(x.overrideRedirect(icon.window()));
    ASSERT_TRUE(icon.pointTo(320, 300));
    EXPECT_EQ(icon.frame().topLeft(), QPoint(328, 308));
    EXPECT_EQ(icon.overlay.iconWindow()->title(), "OPEN NOTES");

    // Over black: the lightest plate; no compositor, so solid and cut to its shape.
    ASSERT_TRUE(spin([&] {
        return icon.overlay.contrast()->hasSample() && icon.overlay.contrast()->luminance() < 0.01;
    }));
    EXPECT_DOUBLE_EQ(icon.overlay.contrast()->plateOpacity(), 0.4);
    EXPECT_FALSE(icon.overlay.translucent());
    EXPECT_FALSE(icon.overlay.iconWindow()->mask().isEmpty());
    keep(*screen, icon.frame(), "black");

    // Over white, the plate darkens, the window's corners show the white beside the plate.
    ASSERT_TRUE(icon.pointTo(1500, 300));
    ASSERT_TRUE(spin([&] {
        return icon.overlay.contrast()->hasSample() && icon.overlay.contrast()->luminance() > 0.99;
    }));
    EXPECT_NEAR(icon.overlay.contrast()->plateOpacity(), 0.668, 0.001);
    QImage white;
    ASSERT_TRUE(spin([&] {
        white = keep(*screen, icon.frame(), "white");
        return !white.isNull() && white.pixelColor(24 + 20, 24 + 13).lightness() < 30;
    }));
    EXPECT_GT(white.pixelColor(24, 24).lightness(), 240) << "the corner is cut off";

    // Over the app's widgets: busy, so darker than over plain black.
    ASSERT_TRUE(icon.pointTo(300, 1100));
    ASSERT_TRUE(spin([&] {
        return icon.overlay.contrast()->hasSample() && icon.overlay.contrast()->variation() > 0.05;
    }));
    EXPECT_GT(icon.overlay.contrast()->plateOpacity(), 0.45);
    keep(*screen, icon.frame(), "busy");

    // The right edge: mirrored to the left of the pointer, its right edge 8 from it.
    ASSERT_TRUE(icon.pointTo(2540, 300));
    EXPECT_EQ(icon.frame().right() + 1, 2532);
    EXPECT_TRUE(icon.overlay.side()->isLeft());
    keep(*screen, icon.frame(), "right-edge");
    // The bottom of the available area: above the pointer, its bottom 8 from it.
    const auto bottom = int(QGuiApplication::primaryScreen()->availableGeometry().bottom());
    ASSERT_TRUE(icon.pointTo(1500, bottom - 5));
    EXPECT_EQ(icon.frame().bottom() + 1, bottom - 5 - 8);
    EXPECT_FALSE(icon.overlay.side()->isLeft());
    keep(*screen, icon.frame(), "bottom-edge");
    EXPECT_EQ(size.height(), 26);

    // The user's app kept the focus all along.
    EXPECT_EQ(x.active(), user);
    EXPECT_FALSE(icon.overlay.iconWindow()->isActive());

    // With a compositor the window is translucent: the white shows through the plate.
    auto compositor = PeerApp::start("xcompmgr");
    ASSERT_TRUE(spin([&] { return x.compositorRuns(); })) << "the compositor did not start";
    icon.overlay.hide();
    icon.show("Open notes");
    ASSERT_TRUE(icon.pointTo(1500, 320));
    EXPECT_TRUE(icon.overlay.translucent());
    EXPECT_TRUE(icon.overlay.iconWindow()->mask().isEmpty());
    EXPECT_EQ(x.depth(icon.window()), 32);
    ASSERT_TRUE(spin([&] {
        return icon.overlay.contrast()->hasSample() && icon.overlay.contrast()->luminance() > 0.99;
    }));
    QImage translucent;
    ASSERT_TRUE(spin([&] {
        translucent = keep(*screen, icon.frame(), "white-composited");
        // 0.668 black over white: about 85 of 255.
        const int l =
            translucent.isNull() ? 0 : translucent.pixelColor(24 + 20, 24 + 13).lightness();
        return l > 70 && l < 100;
    }));
    ASSERT_TRUE(icon.pointTo(300, 300));
    ASSERT_TRUE(spin([&] {
        return icon.overlay.contrast()->hasSample() && icon.overlay.contrast()->luminance() < 0.01;
    }));
    keep(*screen, icon.frame(), "black-composited");
    ASSERT_TRUE(icon.pointTo(300, 1120));
    keep(*screen, icon.frame(), "busy-composited");

    // The reminder's two turns: the caption first, then the glyph and "RIGHT-CLICK TO OPEN".
    auto source = std::make_shared<runtime::ManualTimerSource>();
    messages::OverlayTimers timers(source);
    icon.overlay.hide();
    const auto reminded = icon.show("Open notes", RightClickGesture::rightClick());
    icon.overlay.content()->setProperty("timers", QVariant::fromValue(&timers));
    ASSERT_TRUE(icon.pointTo(1500, 400));
    auto* plate = icon.overlay.content()->findChild<QQuickItem*>(QStringLiteral("plate"));
    ASSERT_TRUE(plate);
    const double caption = cursoricon::plateSize(QStringLiteral("OPEN NOTES"), 13).width();
    ASSERT_TRUE(spin([&] { return plate->width() == caption; }));
    keep(*screen, icon.frame(), "reminder-turn-0");
    source->advance(std::chrono::milliseconds(2800));
    source->advance(std::chrono::milliseconds(300));
    ASSERT_TRUE(spin([&] {
        return plate->width() == reminded.width() &&
               icon.overlay.content()->property("showsReminder").toBool();
    }));
    auto* rows = plate->childItems().value(0);
    ASSERT_TRUE(rows);
    ASSERT_TRUE(spin([&] { return rows->opacity() == 1; }));
    keep(*screen, icon.frame(), "reminder-turn-1");
    // And at the right edge, the plate keeps its right edge beside the pointer.
    ASSERT_TRUE(icon.pointTo(2540, 400));
    EXPECT_TRUE(icon.overlay.side()->isLeft());
    keep(*screen, icon.frame(), "reminder-right-edge");

    EXPECT_EQ(x.active(), user);
    icon.overlay.hide();
    compositor.stop();
    app.stop();
}

TEST(CursorTrackingOnDesktop, TheSampleFollowsWhatIsDrawnUnderAStillIcon) {
    for (const auto& desktop : desktops) {
        SCOPED_TRACE(desktop.name);
        CompositorOf compositor(desktop);
        Plain under({200, 200, 600, 400});
        under.show();
        ASSERT_TRUE(spin([&] { return under.isExposed(); }));
        IconOnDesktop icon;
        icon.x.movePointer(400, 350);
        ASSERT_TRUE(spin([&] { return QCursor::pos() == QPoint(400, 350); }));
        icon.show("Open notes");
        ASSERT_TRUE(spin([&] { return icon.overlay.iconWindow()->isExposed(); }));
        ASSERT_TRUE(icon.pointTo(400, 350));
        EXPECT_EQ(icon.overlay.translucent(), desktop.composited);
        auto* contrast = icon.overlay.contrast();
        ASSERT_TRUE(spin([&] { return sampled(*contrast, Qt::black); }));
        const auto at = icon.frame();

        // The window under the icon drawn again, the pointer untouched.
        for (const auto colour : {Qt::white, Qt::black, Qt::white}) {
            under.paint(colour);
            ASSERT_TRUE(spin([&] { return sampled(*contrast, colour); }))
                << "the sample did not follow " << QColor(colour).name().toStdString();
        }
        EXPECT_EQ(icon.frame(), at);
        EXPECT_EQ(QCursor::pos(), QPoint(400, 350));
        icon.overlay.hide();
    }
}

TEST(CursorTrackingOnDesktop, TheIconsOwnRepaintSettlesOnceTheSampleFollows) {
    // The sampler's clock is moved on by the test. While the background changes under the icon
    // it is moved on whenever it waits, as fast as the desktop answers: each change brings a
    // pass, one more for drawing that came during a read, one more for the icon's plate drawn
    // again (under a compositor it eases to its new shade; the display reports one box around
    // all that was drawn since it last reported), and no endless chain of them. Then, once the
    // plate's easing ended, while only a window away from the icon is drawn on, the clock is
    // left alone: a sampler at rest arms no timer (one pass is allowed for the plate's last
    // frame, reported late).
    auto screen = platform::screenshot::connectX11();
    ASSERT_TRUE(screen);
    for (const auto& desktop : desktops) {
        SCOPED_TRACE(desktop.name);
        CompositorOf compositor(desktop);
        Plain under({200, 200, 600, 400});
        Plain aside({1600, 200, 200, 200});
        for (auto* plain : {&under, &aside}) {
            plain->show();
            ASSERT_TRUE(spin([&] { return plain->isExposed(); }));
        }
        auto clock = std::make_shared<runtime::ManualTimerSource>();
        CursorTrackingOverlay::Dependencies dependencies;
        dependencies.contrast.timers = clock;
        IconOnDesktop icon(std::move(dependencies));
        auto* contrast = icon.overlay.contrast();
        const auto running = [&](const std::function<bool()>& condition) {
            return spin([&] {
                if (clock->pendingCount() > 0) {
                    clock->advance(CursorBackgroundContrast::period);
                }
                return condition();
            });
        };
        icon.x.movePointer(400, 350);
        ASSERT_TRUE(spin([&] { return QCursor::pos() == QPoint(400, 350); }));
        icon.show("Open notes");
        ASSERT_TRUE(running([&] { return icon.overlay.iconWindow()->isExposed(); }));
        ASSERT_TRUE(icon.pointTo(400, 350));
        ASSERT_TRUE(running([&] { return sampled(*contrast, Qt::black); }));

        const auto showsDarkPlate = [&] {
            const auto image = screen->captureArea(icon.frame());
            const int l = image ? image->pixelColor(20, 13).lightness() : -1;
            // 0.668 black over white where the window is translucent; solid otherwise.
            return desktop.composited ? l > 70 && l < 100 : l >= 0 && l < 30;
        };
        const int before = contrast->passes();
        for (const auto colour : {Qt::white, Qt::black, Qt::white}) {
            under.paint(colour);
            ASSERT_TRUE(running([&] {
                return sampled(*contrast, colour) && (colour == Qt::black || showsDarkPlate());
            })) << "the sample did not follow "
                << QColor(colour).name().toStdString();
        }
        EXPECT_LE(contrast->passes() - before, 3 * 3);

        // Drawing away from the icon, each time waited for on the screen.
        const auto drawnAside = [&] {
            for (const auto& colour : {Qt::red, Qt::blue, Qt::red, Qt::blue, Qt::red}) {
                aside.paint(colour);
                if (!spin([&] {
                        const auto image = screen->captureArea({1650, 250, 4, 4});
                        return image && image->pixelColor(1, 1) == QColor(colour);
                    })) {
                    return false;
                }
            }
            return true;
        };
        auto* plate = icon.overlay.content()->findChild<QQuickItem*>(QStringLiteral("plate"));
        ASSERT_TRUE(plate);
        ASSERT_TRUE(running([&] {
            return std::abs(plate->property("shade").toDouble() - contrast->plateOpacity()) < 1e-9;
        }));
        ASSERT_TRUE(drawnAside());
        if (clock->pendingCount() > 0) {
            const int late = contrast->passes();
            clock->advance(CursorBackgroundContrast::period);
            ASSERT_TRUE(spin([&] { return contrast->passes() > late; }));
            ASSERT_TRUE(drawnAside());
        }
        EXPECT_EQ(clock->pendingCount(), 0u) << "the sampler does not rest";
        icon.overlay.hide();
    }
}
