#include "tests/desktop/TrayMenuReader.h"

#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/ElementSearch.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/TrayIcon.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <chrono>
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
    // Each shown element's role is asked once: the app shows dozens of elements while a test
    // waits for its menu, and asking them all again at every look made each look slower.
    menus_.resize(shown_.size());
    for (auto i = shown_.size(); i > skipped; --i) {
        auto& isMenu = menus_[i - 1];
        if (isMenu == false) {
            continue;
        }
        const auto& [service, path] = shown_[i - 1];
        const ax::Element e = bus().elementAt(service.toStdString(), path.toStdString());
        if (!isMenu) {
            isMenu = text(bus().copyAttributeValue(e, "AXRole")) == "AXMenu";
        }
        if (*isMenu) {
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
    // Through XTEST, as a user's click comes: the pointer on the icon and the button pressed
    // there. A press and release sent to the icon window alone do not open a context menu the
    // icon was given in advance, which Qt opens at the press's place.
    const DisplayLooker display;
    const QRect icon = display.frameOf(window);
    display.movePointer(icon.center().x(), icon.center().y());
    display.click(3);
}

ax::Element openTrayMenu(PopupWatcher& popups, pid_t pid) {
    std::optional<xcb_window_t> icon;
    if (!waitUntil([&] { return (icon = trayIconOf(pid)).has_value(); })) {
        // Nothing of the menu can be read then: the caller's checks fail at once on no menu.
        ADD_FAILURE() << "the tray never embedded the app's icon" << trayMissing();
        return ax::Element{};
    }
    EXPECT_TRUE(waitForWindow(bus(), pid, "Torvane"));
    const auto before = popups.shownCount();
    std::optional<ax::Element> menu;
    // A right click does not always open the menu: one within the double-click interval of the
    // click that opened the last menu makes a double click, which opens none, and while the
    // pointer icon waits beside the pointer the app takes right clicks for its card. A click
    // the icon sees shows the menu within tens of milliseconds, so one with no menu after half
    // a second (past the double-click interval) is clicked again.
    constexpr auto unseen = std::chrono::milliseconds(500);
    auto clicked = std::chrono::steady_clock::time_point();
    EXPECT_TRUE(waitUntil([&] {
        if (const auto now = std::chrono::steady_clock::now(); now - clicked >= unseen) {
            rightClick(*icon);
            clicked = now;
        }
        menu = popups.menu(before);
        return menu.has_value();
    })) << "no menu showed on the accessibility bus";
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
