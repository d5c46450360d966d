// The kit's symbol icons as the X server shows them at the screen's scale (QT_SCALE_FACTOR: one
// run each at 1, 1.25, 1.5, 2 and 3): a window of icons at the sizes the views use, read back
// from the display, each icon compared pixel by pixel with its drawing rendered straight from
// its file at the icon's size in screen pixels. A broken icon (a stretch of the drawing, stripes,
// a blur) differs from it in most of its ink. Pictures in build/screenshots/kit-icons-<scale>.png.

#include "Torvane/kit/AppIcons.h"
#include "tests/desktop/PeerApp.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)

using torvane::testing::waitUntil;

namespace {

// The symbols of the sidebar, the header, the rows, the folders, the settings and the meetings'
// dock rows (a meeting under way and an ended one), each from the theme or from the app's own
// drawings.
const char* const symbols[] = {"house",
                               "bubble.left",
                               "bookmark",
                               "calendar.badge.clock",
                               "folder",
                               "folder.fill",
                               "gearshape",
                               "sidebar.left",
                               "ellipsis",
                               "checkmark",
                               "xmark",
                               "magnifyingglass",
                               "exclamationmark.bubble",
                               "paperclip",
                               "arrow.up",
                               "checkmark.shield",
                               "waveform.circle",
                               "waveform.circle.fill"};
// The point sizes the views give them (13 is the 16 pixels the drawings were made for).
const double pointSizes[] = {11, 13, 15, 17};

// How much of each pixel the icon covers, 0 to 1: white on black.
double coverage(QRgb p) {
    return qGray(p) / 255.0;
}

// The share of the reference's ink that the shown pixels get wrong, at the best of the nine
// placements a pixel either way (a layout may put the icon half a pixel off).
double mismatch(const QImage& shown, QPoint at, const QImage& reference) {
    double ink = 0;
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            ink += qAlpha(reference.pixel(x, y)) / 255.0;
        }
    }
    double best = 1e9;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            double wrong = 0;
            for (int y = -2; y < reference.height() + 2; ++y) {
                for (int x = -2; x < reference.width() + 2; ++x) {
                    const QPoint p = at + QPoint(x + dx, y + dy);
                    const double s = shown.rect().contains(p) ? coverage(shown.pixel(p)) : 0;
                    const bool inside = QRect(QPoint(), reference.size()).contains(x, y);
                    const double r = inside ? qAlpha(reference.pixel(x, y)) / 255.0 : 0;
                    wrong += std::abs(s - r);
                }
            }
            best = std::min(best, wrong);
        }
    }
    return ink > 0 ? best / ink : 1;
}

TEST(KitIconsOnDesktop, EverySymbolIsDrawnSharpAtTheScreensScale) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(":/qt/qml"));
    QString rows;
    for (int r = 0; r < int(std::size(pointSizes)); ++r) {
        for (int c = 0; c < int(std::size(symbols)); ++c) {
            rows += QStringLiteral("SymbolImage { objectName: 'icon-%1-%2'; x: %3; y: %4; "
                                   "name: '%5'; pointSize: %6; color: 'white' }\n")
                        .arg(r)
                        .arg(c)
                        .arg(10 + c * 29)
                        .arg(10 + r * 29)
                        .arg(QLatin1String(symbols[c]))
                        .arg(pointSizes[r]);
        }
    }
    QQmlComponent component(&engine);
    component.setData(("import QtQuick\nimport Torvane.Kit\nItem { width: " +
                       QString::number(20 + std::size(symbols) * 29) + "; height: " +
                       QString::number(20 + std::size(pointSizes) * 29) + "\n" + rows + "}\n")
                          .toUtf8(),
                      QUrl());
    std::unique_ptr<QQuickItem> content(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(content) << component.errorString().toStdString();
    QQuickWindow window;
    window.setColor(Qt::black);
    window.setTitle(QStringLiteral("Icons"));
    window.resize(int(content->width()), int(content->height()));
    content->setParentItem(window.contentItem());
    window.show();
    bool drawn = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { drawn = true; });
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return drawn && window.isExposed();
    }));
    const qreal ratio = window.effectiveDevicePixelRatio();
    // What the X server holds of the window, one pixel for each of the screen's.
    QImage shown;
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        shown = window.screen()->grabWindow(window.winId()).toImage();
        return !shown.isNull() && shown.width() >= std::lround(window.width() * ratio) - 1;
    }));
    const QString scale = QString::number(ratio);
    const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(shown.save(dir + "/kit-icons-" + scale + ".png"));

    for (int r = 0; r < int(std::size(pointSizes)); ++r) {
        for (int c = 0; c < int(std::size(symbols)); ++c) {
            auto* icon =
                content->findChild<QQuickItem*>(QStringLiteral("icon-%1-%2").arg(r).arg(c));
            ASSERT_TRUE(icon);
            const QString file = torvane::messages::AppIcons::file(QLatin1String(symbols[c]));
            ASSERT_FALSE(file.isEmpty()) << symbols[c] << " has no drawing";
            const int side = int(std::lround(icon->width() * ratio));
            QImageReader reader(file);
            reader.setScaledSize(QSize(side, side));
            const QImage reference = reader.read().convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(reference.isNull()) << file.toStdString();
            const QPointF origin = icon->mapToScene(QPointF(0, 0)) * ratio;
            const double wrong = mismatch(
                shown, QPoint(int(std::floor(origin.x())), int(std::floor(origin.y()))), reference);
            EXPECT_LT(wrong, 0.2) << symbols[c] << " at " << pointSizes[r] << " points, scale "
                                  << ratio << ": " << int(wrong * 100) << "% of its ink wrong";
        }
    }
}

// The app's own drawings use only what Qt's SVG renderer draws: a part it does not know (a
// mask, say) is drawn as plain shapes, and a mask's white ground then fills the icon's whole
// square. Each drawing covers part of its square, as its shape does, never all of it.
TEST(KitIconsOnDesktop, TheAppsOwnDrawingsAreDrawnAsShapesNotSquares) {
    for (const auto& name : torvane::messages::AppIcons::symbols()) {
        const auto source = torvane::messages::AppIcons::source(name);
        ASSERT_TRUE(source);
        if (source->ownFile.isEmpty()) {
            continue;
        }
        SCOPED_TRACE(name.toStdString());
        const QImage image = torvane::messages::AppIcons::tinted(name, 64, Qt::white);
        ASSERT_FALSE(image.isNull()) << "no drawing";
        double covered = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                covered += qAlpha(image.pixel(x, y)) / 255.0;
            }
        }
        const double share = covered / (image.width() * image.height());
        EXPECT_GT(share, 0.02) << "the drawing is blank";
        EXPECT_LT(share, 0.8) << "the drawing fills " << int(share * 100) << "% of its square";
    }
}

} // namespace

int main(int argc, char** argv) {
    // Drawn as the app draws its views, in software: an OpenGL context would load Mesa's driver,
    // whose leftover block the leak check reports once the driver is unloaded.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    return torvane::testing::runDesktopTests(argc, argv);
}
