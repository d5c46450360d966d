#pragma once
// A window's tree as a screen reader walks it, checked against what the window shows: each
// control the keyboard can reach has a role and a name, each control that can be checked says
// on the bus whether it is, and the node heard as focused is the control that has the keyboard.
// For tests that show the app's own windows in this process on the test desktop.

#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace torvane::testing {

// The item's own Accessible attached object, none when its QML sets none.
inline const QObject* quickItemAccessibleAttached(const QQuickItem* item) {
    for (const QObject* child : item->children()) {
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) {
            return child;
        }
    }
    return nullptr;
}

// The visible items under `item` (itself included) of which `holds` is true.
inline std::vector<QQuickItem*> itemsWhere(QQuickItem* item,
                                           const std::function<bool(QQuickItem*)>& holds) {
    std::vector<QQuickItem*> out;
    if (!item || !item->isVisible()) {
        return out;
    }
    if (holds(item)) {
        out.push_back(item);
    }
    for (auto* child : item->childItems()) {
        auto more = itemsWhere(child, holds);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

// The element a screen reader hears as focused in the window; none while none is. The
// innermost one: Qt also says a list or group around the focused control is focused.
inline std::optional<Heard> focusedNode(const ScreenReader& reader, const std::string& window) {
    std::optional<Heard> found;
    for (auto& e : reader.elements(window)) {
        if (e.has("focused")) {
            found = std::move(e);
        }
    }
    return found;
}

// Walks the window's tree on the bus (found by its title) and checks it against the window;
// returns how many of its checkable controls were heard, so that a caller can tell that a
// screen's switches were reached at all.
inline int walkScreen(const ScreenReader& reader, QQuickWindow* window) {
    const auto title = window->title().toStdString();
    SCOPED_TRACE("the tree of " + title);
    std::vector<Heard> nodes;
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        nodes = reader.elements(title);
        return !nodes.empty();
    })) << "no window \""
        << title << "\" on the bus";
    for (const auto& e : nodes) {
        if (!e.has("showing") || !e.has("focusable")) {
            continue;
        }
        EXPECT_FALSE(e.role.empty() || e.role == "AXUnknown") << "\"" << e.name << "\"";
        EXPECT_FALSE(e.name.empty()) << "a focusable " << e.role << " has no name";
    }
    // The node heard as focused (the innermost: a list holding the focused row is focused too)
    // is the control with the keyboard.
    if (auto* item = window->activeFocusItem(); item && item != window->contentItem()) {
        auto* iface = QAccessible::queryAccessibleInterface(item);
        const auto node = focusedNode(reader, title);
        EXPECT_EQ(node ? node->name : "", iface ? iface->text(QAccessible::Name).toStdString() : "")
            << "the bus's focus is not the control with the keyboard";
    }
    // Each control that can be checked says on the bus whether it is.
    const auto checkables = itemsWhere(window->contentItem(), [](QQuickItem* item) {
        if (item->metaObject()->indexOfProperty("checked") < 0 ||
            !QAccessible::queryAccessibleInterface(item)) {
            return false;
        }
        const auto* a = quickItemAccessibleAttached(item);
        return item->property("checkable").toBool() || (a && a->property("checkable").toBool());
    });
    int heard = 0;
    for (auto* item : checkables) {
        const auto name =
            QAccessible::queryAccessibleInterface(item)->text(QAccessible::Name).toStdString();
        const auto node = std::find_if(nodes.begin(), nodes.end(), [&](const Heard& e) {
            return e.name == name && e.has("showing");
        });
        if (name.empty() || node == nodes.end()) {
            continue;
        }
        ++heard;
        EXPECT_EQ(node->has("checked"), item->property("checked").toBool())
            << node->role << " \"" << name << "\" does not say whether it is checked";
    }
    return heard;
}

} // namespace torvane::testing
