// The picture of the whole screen read from the test desktop's X11 display: its size is the
// root window's, and a window filled with one colour shows in it where it lies.

#include "platform/screenshot/X11ScreenCapture.h"

#include <QColor>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <xcb/xcb.h>

using namespace torvane::platform::screenshot;

namespace {

// A window of one colour that the window manager leaves where it is put.
class Patch {
public:
    Patch(int x, int y, int w, int h, std::uint32_t pixel) {
        int screenNumber = 0;
        conn_ = xcb_connect(nullptr, &screenNumber);
        auto it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
        for (int i = 0; i < screenNumber; ++i) {
            xcb_screen_next(&it);
        }
        window_ = xcb_generate_id(conn_);
        const std::uint32_t values[] = {pixel, 1};
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, it.data->root, std::int16_t(x),
                          std::int16_t(y), std::uint16_t(w), std::uint16_t(h), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, it.data->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(conn_, window_);
        xcb_flush(conn_);
        std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    }
    ~Patch() { xcb_disconnect(conn_); }

private:
    xcb_connection_t* conn_;
    xcb_window_t window_;
};

// Waits for a condition of the screen with a generous deadline: the server paints the new
// window's background when it maps it, which the first read may come before.
template <class F>
bool until(F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) {
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

} // namespace

TEST(X11ScreenCaptureTest, ThePictureIsTheWholeScreenWithWhatItShows) {
    std::string error;
    auto screen = connectX11({}, &error);
    ASSERT_TRUE(screen) << error;
    const auto first = screen->captureScreen();
    ASSERT_TRUE(first.has_value());
    EXPECT_GT(first->width(), 0);
    EXPECT_GT(first->height(), 0);

    Patch patch(40, 60, 30, 20, 0xFF0000);
    std::optional<QImage> picture;
    EXPECT_TRUE(until([&] {
        picture = screen->captureScreen();
        return picture && picture->pixelColor(45, 65) == QColor(255, 0, 0);
    }));
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->size(), first->size());
    EXPECT_EQ(picture->pixelColor(69, 79), QColor(255, 0, 0)) << "the patch's far corner";
    EXPECT_NE(picture->pixelColor(70, 80), QColor(255, 0, 0)) << "just outside it";
}

TEST(X11ScreenCaptureTest, ADisplayThatCannotBeReachedGivesNoCaptureAndSaysWhy) {
    std::string error;
    EXPECT_FALSE(connectX11(":9876", &error));
    EXPECT_EQ(error, "Cannot open the X11 display.");
}

TEST(X11ScreenCaptureTest, AnAreaIsReadAloneAndOnlyWhereTheScreenIs) {
    std::string error;
    auto screen = connectX11({}, &error);
    ASSERT_TRUE(screen) << error;
    const auto whole = screen->captureScreen();
    ASSERT_TRUE(whole.has_value());
    Patch patch(100, 120, 2, 2, 0x00FF00);
    std::optional<QImage> area;
    EXPECT_TRUE(until([&] {
        area = screen->captureArea(QRect(100, 120, 2, 2));
        return area && area->pixelColor(1, 1) == QColor(0, 255, 0);
    }));
    ASSERT_TRUE(area.has_value());
    EXPECT_EQ(area->size(), QSize(2, 2));
    EXPECT_EQ(area->pixelColor(0, 0), QColor(0, 255, 0));
    for (const QRect& outside :
         {QRect(-1, 0, 2, 2), QRect(whole->width() - 1, 0, 2, 2), QRect(0, 0, 0, 0)}) {
        EXPECT_FALSE(screen->captureArea(outside).has_value())
            << outside.x() << "," << outside.y() << " " << outside.width();
    }
    // The simulated screen cuts its picture the same way.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    SimulatedScreenCapture simulated(picture);
    EXPECT_EQ(simulated.captureArea(QRect(2, 2, 2, 2))->size(), QSize(2, 2));
    EXPECT_FALSE(simulated.captureArea(QRect(3, 3, 2, 2)).has_value());
}
