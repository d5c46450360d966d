// The pointer device on the test desktop: pointer motion that XTEST makes reaches the GUI thread
// through XInput2 raw motion naming its device, which is no touchpad, so the device turns to the
// mouse; and the glyphs of the four gestures drawn at zoom 1 and 2, left in
// build/screenshots/overlays-glyphs.png.

#include "Torvane/overlays/pointer/PointerDevice.h"
#include "platform/input/PointerMotionSource.h"
#include "tests/desktop/PeerApp.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

Q_IMPORT_QML_PLUGIN(Torvane_OverlaysPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

using namespace torvane;
using namespace torvane::overlays;
using platform::input::PointerMotion;
using platform::input::XIPointerMotionSource;
using torvane::testing::waitUntil;

namespace {

// Moves the real pointer through XTEST, as a user's mouse would.
void movePointer(int x, int y) {
    auto* conn = xcb_connect(nullptr, nullptr);
    const auto root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
    xcb_test_fake_input(conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, std::int16_t(x),
                        std::int16_t(y), 0);
    xcb_flush(conn);
    free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    xcb_disconnect(conn);
}

// The item of that name under `root`, through the visual tree.
QQuickItem* named(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) {
        return root;
    }
    for (auto* child : root->childItems()) {
        if (auto* found = named(child, name)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

TEST(PointerDeviceOnDesktop, MotionFromXTestNamesItsDeviceAndTurnsTheDeviceToTheMouse) {
    XIPointerMotionSource source;
    std::vector<PointerMotion> seen;
    const auto id = source.subscribe([&](const PointerMotion& m) { seen.push_back(m); });
    ASSERT_TRUE(id) << "the listener did not start";
    EXPECT_TRUE(waitUntil([&] {
        movePointer(100 + int(seen.size()), 120);
        QCoreApplication::processEvents();
        return !seen.empty();
    }));
    ASSERT_FALSE(seen.empty());
    EXPECT_NE(seen.back().device, 0u);
    EXPECT_FALSE(seen.back().touchpad) << "the XTEST pointer is no touchpad";
    // The test desktop has no touchpad that tells its click settings.
    EXPECT_TRUE(source.touchpadClickMethods().empty());
    source.unsubscribe(*id);
    EXPECT_FALSE(source.listening());

    QTemporaryDir dir;
    identity::UserDefaults defaults(dir.filePath("d.ini"));
    PointerDevice device(source, defaults);
    ASSERT_TRUE(device.usesTrackpad()); // nothing stored: a first launch
    device.follow();
    EXPECT_EQ(device.trackpadGesture(), RightClickGesture::twoFingerClick());
    EXPECT_TRUE(waitUntil([&] {
        movePointer(200, 150 + device.followers());
        QCoreApplication::processEvents();
        return !device.usesTrackpad();
    }));
    EXPECT_EQ(device.gesture(), RightClickGesture::rightClick());
    EXPECT_EQ(defaults.storedBool(PointerDevice::usesTrackpadKey), false);
    device.unfollow();
    EXPECT_FALSE(device.watching());
}

TEST(PointerDeviceOnDesktop, TheGlyphsOfTheFourGesturesAtZoomOneAndTwo) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(":/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Window
        import Torvane.Overlays
        Window {
            width: 260; height: 100; visible: true; color: "#202020"; title: "glyphs"
            Column {
                x: 10; y: 10; spacing: 12
                Repeater {
                    model: [1, 2]
                    Row {
                        required property real modelData
                        spacing: 16 * modelData
                        Repeater {
                            model: ["rightClick", "twoFingerClick", "cornerLeft", "cornerRight"]
                            RightClickGlyph {
                                required property string modelData
                                objectName: modelData + "-" + parent.modelData
                                gesture: modelData
                                zoom: parent.modelData
                            }
                        }
                    }
                }
            }
        })",
                      QUrl("qrc:/glyphs.qml"));
    std::unique_ptr<QObject> made(component.create());
    ASSERT_TRUE(made) << component.errorString().toStdString();

    auto* window = qobject_cast<QQuickWindow*>(made.get());
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return window->isExposed();
    }));
    // Every glyph on screen follows the pointer device.
    EXPECT_EQ(PointerDevice::shared().followers(), 8);

    QImage image;
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        image = window->grabWindow();
        return !image.isNull() && image.pixelColor(5, 5) == QColor("#202020");
    }));
    const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + "/overlays-glyphs.png"));
    // Four times as large, pixel for pixel, to look at.
    image.scaled(image.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .save(dir + "/overlays-glyphs-enlarged.png");

    // The mouse at zoom 2 (28 × 26): its right button filled, its left one not.
    auto* mouse = named(window->contentItem(), "rightClick-2");
    ASSERT_TRUE(mouse);
    EXPECT_EQ(mouse->width(), 28);
    EXPECT_EQ(mouse->height(), 26);
    const auto at = [&](QQuickItem* item, qreal x, qreal y) {
        const auto p = item->mapToScene(QPointF(x, y)) * window->devicePixelRatio();
        return image.pixelColor(p.toPoint());
    };
    // The mouse body is 18 wide at zoom 2, centred in 28: the right button's middle, the left
    // button's middle.
    EXPECT_GT(at(mouse, 5 + 13.5, 5).lightness(), 200);
    EXPECT_LT(at(mouse, 5 + 4.5, 5).lightness(), 100);
    // Two fingers in the middle of the pad, one in the bottom-right corner.
    auto* two = named(window->contentItem(), "twoFingerClick-2");
    auto* corner = named(window->contentItem(), "cornerRight-2");
    ASSERT_TRUE(two && corner);
    EXPECT_EQ(two->height(), 21);
    EXPECT_GT(at(two, 14 - 5, 10.5).lightness(), 200);
    EXPECT_LT(at(two, 14, 10.5).lightness(), 100);
    EXPECT_GT(at(corner, 28 - 4.4 - 3, 21 - 4.4 - 3).lightness(), 200);
    EXPECT_LT(at(corner, 14, 10.5).lightness(), 100);

    made.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(PointerDevice::shared().followers(), 0);
}

int main(int argc, char** argv) {
    // Drawn as the app draws its views.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
