#pragma once
// An item's Accessible attached object, when one has been made for it: by its QML, by a read of
// one of its `Accessible` properties, or by Qt Quick itself (a control as it completes or as
// accessibility turns on, a text as it changes while accessibility is on). It is a child of the
// item; an item without one is not met on the accessibility bus, though its children may be.
// GUI thread only.

#include <QObject>
#include <QQuickItem>

namespace torvane::messages {

QObject* accessibleAttached(const QQuickItem* item);

} // namespace torvane::messages
