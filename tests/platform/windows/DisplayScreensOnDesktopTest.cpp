// The screens of the test desktop's display: one Xvfb screen split into two monitors with
// `xrandr --setmonitor`, as Qt lists them and as our layer numbers and names them, with the
// change reported; and the visible frames cut from the work area the window manager publishes.
// And the pointer's place, as the overlay windows' backend asks it.

#include "platform/windows/OverlayWindows.h"
#include "platform/windows/X11DisplayScreens.h"
#include "platform/windows/XcbSupport.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/SplitDisplays.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <set>

using namespace torvane::platform::windows;
using torvane::platform::ax::Rect;
using torvane::testing::PeerApp;
using torvane::testing::splitDisplays;
using torvane::testing::waitWithEvents;

namespace {

std::vector<std::string> names(const std::vector<DisplayScreen>& screens) {
    std::vector<std::string> out;
    for (const auto& s : screens) {
        out.push_back(s.name);
    }
    return out;
}

class DisplayScreensOnDesktopTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The monitors go; the display's own monitor comes back.
        for (const char* name : {"torvane-left", "torvane-right"}) {
            auto run = PeerApp::start("xrandr", {"--delmonitor", name});
            run.wait(std::chrono::seconds(20));
        }
    }
};

TEST_F(DisplayScreensOnDesktopTest, MonitorsCutFromOneScreenStayApart) {
    const auto screens = connectX11Screens();
    ASSERT_EQ(screens->screens().size(), 1u);
    const auto whole = screens->screens().front();
    EXPECT_EQ(whole.frame, (Rect{0, 0, 2560, 1600}));
    EXPECT_EQ(screens->mainScreen(), whole);
    EXPECT_NE(whole.displayNumber, 0u);
    // Xvfb's output has no EDID: the monitor's name stands for it.
    EXPECT_EQ(whole.identifier, whole.name);

    int changes = 0;
    QObject::connect(screens.get(), &DisplayScreens::screensChanged, [&] { ++changes; });
    splitDisplays();

    ASSERT_TRUE(waitWithEvents([&] {
        return QGuiApplication::screens().size() == 2 && screens->screens().size() == 2;
    })) << "Qt lists "
        << QGuiApplication::screens().size() << " screens";
    const auto split = screens->screens();
    std::set<std::string> qtNames;
    for (auto* s : QGuiApplication::screens()) {
        qtNames.insert(s->name().toStdString());
    }
    EXPECT_EQ(qtNames, (std::set<std::string>{"torvane-left", "torvane-right"}));
    EXPECT_GE(changes, 1);

    const auto left = screens->screens()[split[0].name == "torvane-left" ? 0 : 1];
    const auto right = screens->screens()[split[0].name == "torvane-left" ? 1 : 0];
    EXPECT_EQ(left.frame, (Rect{0, 0, 1280, 1600}));
    EXPECT_EQ(right.frame, (Rect{1280, 0, 1280, 1600}));
    // The left monitor took the output: its number is the output's, which the whole screen's
    // monitor had; the right one has no output and is numbered by its name.
    EXPECT_EQ(left.displayNumber, whole.displayNumber);
    EXPECT_NE(right.displayNumber, left.displayNumber);
    EXPECT_NE(right.displayNumber, 0u);
    EXPECT_EQ(left.identifier, "torvane-left");
    EXPECT_EQ(right.identifier, "torvane-right");
    EXPECT_EQ(screens->screenNumbered(right.displayNumber), right);
    for (const auto& s : split) {
        EXPECT_GE(s.visibleFrame.minX(), s.frame.minX()) << s.name;
        EXPECT_LE(s.visibleFrame.maxX(), s.frame.maxX()) << s.name;
    }

    // Back to one: reported again, the whole screen numbered as before.
    const int before = changes;
    TearDown();
    ASSERT_TRUE(waitWithEvents([&] { return screens->screens().size() == 1; }))
        << names(screens->screens()).size();
    EXPECT_GT(changes, before);
    EXPECT_EQ(screens->screens().front().displayNumber, whole.displayNumber);
}

TEST_F(DisplayScreensOnDesktopTest, VisibleFramesFollowTheWorkArea) {
    const auto screens = connectX11Screens();
    ASSERT_EQ(screens->screens().size(), 1u);

    xcb_window_t root = 0;
    auto* conn = torvane::platform::xcb::connectDisplay({}, &root);
    ASSERT_FALSE(xcb_connection_has_error(conn));
    auto atom = [&](const char* name) {
        torvane::platform::xcb::Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
            conn, xcb_intern_atom(conn, 0, std::uint16_t(std::strlen(name)), name), nullptr));
        return r->atom;
    };
    const auto workArea = atom("_NET_WORKAREA");
    auto setWorkArea = [&](std::array<std::uint32_t, 4> area) {
        xcb_change_property(conn, XCB_PROP_MODE_REPLACE, root, workArea, XCB_ATOM_CARDINAL, 32, 4,
                            area.data());
        xcb_flush(conn);
    };

    int changes = 0;
    QObject::connect(screens.get(), &DisplayScreens::screensChanged, [&] { ++changes; });
    // A 32 pt panel along the bottom edge, as a desktop's taskbar reserves it.
    setWorkArea({0, 0, 2560, 1568});
    ASSERT_TRUE(waitWithEvents([&] {
        return screens->screens().front().visibleFrame == Rect{0, 0, 2560, 1568};
    }));
    EXPECT_GE(changes, 1);
    EXPECT_EQ(screens->screens().front().frame, (Rect{0, 0, 2560, 1600}));

    // Split in two, each monitor gets its part of the work area.
    splitDisplays();
    ASSERT_TRUE(waitWithEvents([&] { return screens->screens().size() == 2; }));
    for (const auto& s : screens->screens()) {
        EXPECT_EQ(s.visibleFrame, (Rect{s.frame.x, 0, 1280, 1568})) << s.name;
    }

    setWorkArea({0, 0, 2560, 1600});
    ASSERT_TRUE(waitWithEvents([&] {
        return screens->screens().front().visibleFrame == screens->screens().front().frame;
    }));
    xcb_disconnect(conn);
}

TEST(EdidIdentifierTest, SameBaseBlockSameIdentifier) {
    std::string edid(128, '\0');
    edid.replace(0, 8, std::string("\x00\xff\xff\xff\xff\xff\xff\x00", 8));
    edid[8] = 0x10;  // maker
    edid[12] = 0x01; // serial
    const auto id = edidIdentifier(edid);
    EXPECT_EQ(id.size(), 36u) << id;
    EXPECT_EQ(edidIdentifier(edid), id);
    // Extension blocks do not count; another serial does.
    EXPECT_EQ(edidIdentifier(edid + std::string(128, '\x02')), id);
    auto other = edid;
    other[12] = 0x02;
    EXPECT_NE(edidIdentifier(other), id);
    EXPECT_EQ(edidIdentifier(edid.substr(0, 127)), "");
    EXPECT_EQ(edidIdentifier(""), "");
}

// The pointer is asked of the display server without waiting for it: each answer comes later,
// on the GUI thread, in the order asked, where the pointer was put.
TEST(OverlayWindowsOnDesktop, WhereThePointerIsIsAnsweredLaterInTheOrderAsked) {
    xcb_window_t root = 0;
    auto* conn = torvane::platform::xcb::connectDisplay({}, &root);
    ASSERT_FALSE(xcb_connection_has_error(conn));
    auto warp = [&](int x, int y) {
        xcb_warp_pointer(conn, XCB_NONE, root, 0, 0, 0, 0, std::int16_t(x), std::int16_t(y));
        free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    };
    X11OverlayWindows windows;
    std::vector<std::optional<torvane::platform::ax::Point>> answers;
    auto ask = [&] { windows.askPointer([&](auto at) { answers.push_back(at); }); };
    warp(321, 123);
    ask();
    ask();
    EXPECT_TRUE(answers.empty()) << "answered before the display server replied";
    ASSERT_TRUE(waitWithEvents([&] { return answers.size() == 2; }));
    const torvane::platform::ax::Point at{321, 123};
    EXPECT_EQ(answers, (std::vector<std::optional<torvane::platform::ax::Point>>{at, at}));
    warp(40, 1500);
    ask();
    ASSERT_TRUE(waitWithEvents([&] { return answers.size() == 3; }));
    EXPECT_EQ(answers.back(), (torvane::platform::ax::Point{40, 1500}));
    xcb_disconnect(conn);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    return torvane::testing::runDesktopTests(argc, argv);
}
