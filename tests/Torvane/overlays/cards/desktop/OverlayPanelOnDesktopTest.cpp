// The overlay panel on the test desktop: the window manager keeps it above, on every desktop and
// out of the task bar and pager; it shows without taking the focus from the user's window, a
// click on a plain part leaves the focus there, a click in a text field takes it, and hiding the
// panel gives it back.

#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "platform/windows/ActiveWindowMonitor.h"
#include "platform/windows/OverlayWindows.h"
#include "tests/desktop/PeerApp.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using namespace torvane;
using namespace torvane::overlays;
using torvane::testing::waitUntil;

namespace {

// Our own look at the display, as another program sees it.
struct Onlooker {
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
    ~Onlooker() { xcb_disconnect(conn); }

    xcb_atom_t atom(const char* name) const {
        auto* r = xcb_intern_atom_reply(
            conn, xcb_intern_atom(conn, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const auto a = r ? r->atom : xcb_atom_t(XCB_NONE);
        free(r);
        return a;
    }
    std::vector<std::uint32_t> property(xcb_window_t window, const char* name,
                                        xcb_atom_t type) const {
        auto* r = xcb_get_property_reply(
            conn, xcb_get_property(conn, 0, window, atom(name), type, 0, 64), nullptr);
        std::vector<std::uint32_t> out;
        if (r && r->format == 32) {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
            out.assign(data, data + xcb_get_property_value_length(r) / 4);
        }
        free(r);
        return out;
    }
    std::uint32_t active() const {
        const auto v = property(root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
        return v.empty() ? 0 : v.front();
    }
    void click(int x, int y) const {
        xcb_test_fake_input(conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, std::int16_t(x),
                            std::int16_t(y), 0);
        xcb_test_fake_input(conn, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_test_fake_input(conn, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_flush(conn);
        free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    }
};

// Spins the loop until the condition holds.
bool spinUntil(const std::function<bool()>& condition) {
    return waitUntil([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

// A part of the panel that counts its presses; a field takes typing, and the focus at a press, as
// a text input does.
class Field : public QQuickItem {
public:
    Field(QQuickItem* parent, bool takesTyping)
        : QQuickItem(parent) {
        setFlag(ItemAcceptsInputMethod, takesTyping);
        setAcceptedMouseButtons(Qt::LeftButton);
    }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        ++presses;
        if (flags().testFlag(ItemAcceptsInputMethod)) {
            forceActiveFocus(Qt::MouseFocusReason);
        }
        e->accept();
    }
};

} // namespace

TEST(OverlayPanelOnDesktop, ItFloatsWithoutTheFocusUntilAFieldIsPressedAndGivesItBack) {
    Onlooker display;
    QQuickWindow user;
    user.setTitle(QStringLiteral("The user's app"));
    user.setGeometry(400, 300, 300, 200);
    user.show();
    user.requestActivate();
    const auto userID = std::uint32_t(user.winId());
    ASSERT_TRUE(spinUntil([&] {
        const auto a = display.active();
        // The window manager activates the frame's client, our window.
        return a == userID;
    })) << "the user's window never became active";

    platform::windows::X11OverlayWindows windows;
    platform::windows::X11ActiveWindowMonitor active;
    InteractionOverlayPanel panel({&windows, &active, nullptr, nullptr});
    panel.setGeometry(50, 50, 200, 100);
    auto* plain = new Field(panel.contentItem(), false);
    plain->setSize({100, 100});
    auto* field = new Field(panel.contentItem(), true);
    field->setPosition({100, 0});
    field->setSize({100, 100});
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const auto panelID = std::uint32_t(panel.winId());

    std::vector<std::uint32_t> wanted;
    for (const auto* name : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY",
                             "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        wanted.push_back(display.atom(name));
    }
    EXPECT_TRUE(spinUntil([&] {
        const auto states = display.property(panelID, "_NET_WM_STATE", XCB_ATOM_ATOM);
        return std::all_of(wanted.begin(), wanted.end(), [&](auto a) {
            return std::find(states.begin(), states.end(), a) != states.end();
        });
    })) << "the window manager does not hold the overlay's states";
    EXPECT_EQ(display.active(), userID) << "showing took the focus";

    // A plain part of the panel leaves the focus with the user's window.
    const auto at = panel.position();
    display.click(at.x() + 20, at.y() + 50);
    ASSERT_TRUE(spinUntil([&] { return plain->presses == 1; }));
    EXPECT_FALSE(panel.holdsKeys());
    EXPECT_EQ(display.active(), userID);

    display.click(at.x() + 150, at.y() + 50);
    EXPECT_TRUE(spinUntil([&] { return field->presses == 1; }));
    EXPECT_TRUE(panel.holdsKeys());
    EXPECT_TRUE(spinUntil([&] { return display.active() == panelID; }))
        << "the field's panel did not become active";

    panel.hide();
    EXPECT_TRUE(spinUntil([&] { return display.active() == userID; }))
        << "the focus did not go back to the user's window";
}
