#pragma once
// What the app's own accessible interfaces for Qt Quick items share: an item that screen readers
// see as one element with no children of its own, in its place among Qt Quick's elements (its
// parent is the nearest item around it that takes part in accessibility, else its window), with
// its frame on screen and the states every item has (shown, enabled, focused).

#include <QAccessible>
#include <QAccessibleObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>

namespace torvane::shell {

class QuickItemAccessible : public QAccessibleObject {
public:
    explicit QuickItemAccessible(QQuickItem* item)
        : QAccessibleObject(item) {}

    QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }

    // Whether an item takes part in Qt Quick's accessibility tree: it has the Accessible
    // attached object, which is a child of the item.
    static QObject* attachedOf(const QQuickItem* item);
    static bool isAccessibleItem(const QQuickItem* item) { return attachedOf(item) != nullptr; }

    QWindow* window() const override { return item()->window(); }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QRect rect() const override;

protected:
    // A property of the item's Accessible attached object ("name", "description", "role").
    QVariant attached(const char* name) const;
    // The states every item has: hidden, outside its window, disabled, focused.
    QAccessible::State itemState() const;
    // A box in the item's own coordinates, on the screen.
    QRect screenRect(const QRectF& local) const;
};

} // namespace torvane::shell
