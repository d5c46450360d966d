#include "tests/desktop/TrayMenuReader.h"

#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/desktop/ElementSearch.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/TrayIcon.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace torvane::testing {

namespace ax = platform::ax;

namespace {

const ax::AtspiAccessibility& bus() {
    return *platform::desktopBackends().atspi;
}

std::string text(const ax::AXResult<ax::Value>& r) {
    auto* s = r.value ? std::get_if<std::string>(&*r.value) : nullptr;
    return s ? *s : std::string();
}

} // namespace

PopupWatcher::PopupWatcher() {
    bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
        QString::fromStdString(bus().busAddress()), QStringLiteral("torvane-tray-popups")));
    // Apps send an event only while someone listens for it.
    bus_->call(QDBusMessage::createMethodCall("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                              "org.a11y.atspi.Registry", "RegisterEvent")
               << QStringLiteral("object:state-changed:showing"));
    bus_->connect(QString(), QString(), "org.a11y.atspi.Event.Object", "StateChanged", this,
                  SLOT(stateChanged(QDBusMessage)));
}

PopupWatcher::~PopupWatcher() {
    QDBusConnection::disconnectFromBus(QStringLiteral("torvane-tray-popups"));
}

std::optional<ax::Element> PopupWatcher::menu(std::size_t skipped) {
    QCoreApplication::processEvents();
    for (auto i = shown_.size(); i > skipped; --i) {
        const auto& [service, path] = shown_[i - 1];
        const ax::Element e = bus().elementAt(service.toStdString(), path.toStdString());
        if (text(bus().copyAttributeValue(e, "AXRole")) == "AXMenu") {
            return e;
        }
    }
    return std::nullopt;
}

bool PopupWatcher::showing(const ax::Element& e) {
    const auto where = bus().address(e);
    auto reply = bus_->call(QDBusMessage::createMethodCall(
        QString::fromStdString(where->first), QString::fromStdString(where->second),
        "org.a11y.atspi.Accessible", "GetState"));
    const auto words = qdbus_cast<QList<uint>>(reply.arguments().value(0));
    constexpr unsigned showingBit = 25;
    return !words.isEmpty() && (words[0] & (1u << showingBit)) != 0;
}

void PopupWatcher::stateChanged(const QDBusMessage& message) {
    const auto args = message.arguments();
    if (args.size() >= 2 && args[0].toString() == "showing" && args[1].toInt() == 1) {
        shown_.emplace_back(message.service(), message.path());
    }
}

void rightClick(unsigned window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 4, 4),
                                               nullptr);
    for (const std::uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
        xcb_button_press_event_t event{};
        event.response_type = type;
        event.detail = 3;
        event.time = XCB_CURRENT_TIME;
        event.root = root;
        event.event = window;
        event.child = XCB_NONE;
        event.event_x = 4;
        event.event_y = 4;
        event.root_x = at ? at->dst_x : 0;
        event.root_y = at ? at->dst_y : 0;
        event.same_screen = 1;
        event.state = type == XCB_BUTTON_RELEASE ? XCB_BUTTON_MASK_3 : 0;
        xcb_send_event(c, 0, window,
                       type == XCB_BUTTON_PRESS ? XCB_EVENT_MASK_BUTTON_PRESS
                                                : XCB_EVENT_MASK_BUTTON_RELEASE,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_flush(c);
    std::free(at);
    xcb_disconnect(c);
}

ax::Element openTrayMenu(PopupWatcher& popups, pid_t pid) {
    std::optional<xcb_window_t> icon;
    EXPECT_TRUE(waitUntil([&] { return (icon = trayIconOf(pid)).has_value(); }))
        << "the tray never embedded the app's icon";
    EXPECT_TRUE(waitForWindow(bus(), pid, "Torvane"));
    const auto before = popups.shownCount();
    std::optional<ax::Element> menu;
    int clicks = 0;
    EXPECT_TRUE(icon && waitUntil([&] {
                    if (clicks++ % 500 == 0) {
                        rightClick(*icon);
                    }
                    menu = popups.menu(before);
                    return menu.has_value();
                }))
        << "no menu showed on the accessibility bus";
    return menu.value_or(ax::Element{});
}

std::vector<std::pair<MenuEntry, ax::Element>> itemsOf(const ax::Element& menu) {
    std::vector<std::pair<MenuEntry, ax::Element>> out;
    const auto children = bus().copyAttributeValue(menu, "AXChildren");
    for (const auto& child : ax::asElementList(children.value) ? *ax::asElementList(children.value)
                                                               : ax::ElementList{}) {
        const auto read =
            bus().copyMultipleAttributeValues(child, {"AXRole", "AXTitle", "AXEnabled"});
        const auto& a = read.value.value_or(std::vector<ax::AttributeAnswer>(3));
        auto* enabled = a[2].value ? std::get_if<bool>(&*a[2].value) : nullptr;
        auto* role = ax::asString(a[0].value);
        auto* title = ax::asString(a[1].value);
        out.push_back({{role ? *role : "", title ? *title : "", enabled && *enabled}, child});
    }
    return out;
}

bool pressTrayItem(PopupWatcher& popups, pid_t pid, const std::string& title) {
    const auto menu = openTrayMenu(popups, pid);
    for (const auto& [item, element] : itemsOf(menu)) {
        if (item.role == "AXMenuItem" && item.title == title && item.enabled) {
            return bus().performAction(element, "AXPress") == ax::AXError::success;
        }
    }
    return false;
}

} // namespace torvane::testing
