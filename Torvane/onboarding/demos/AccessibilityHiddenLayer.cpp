#include "Torvane/onboarding/demos/AccessibilityHiddenLayer.h"

#include "Torvane/kit/AccessibleAttached.h"

#include <QEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QTimer>

namespace torvane::onboarding::demos {

namespace {

// Sets the item's attached `Accessible.ignored`, through the item's own QML context, where the
// attached type's name is known. An item without the attached object is not on the bus and is
// given none: most of a layer is plain pictures, and an attached object for each of them was
// most of what a playing demo held. One made later arrives as a child of its item (see
// eventFilter) and is hidden then.
bool ignore(QQuickItem* item) {
    if (!messages::accessibleAttached(item)) {
        return false;
    }
    QQmlContext* context = qmlContext(item);
    if (!context) {
        return false;
    }
    QQmlProperty ignored(item, QStringLiteral("Accessible.ignored"), context);
    if (!ignored.isValid() || ignored.read().toBool()) {
        return false;
    }
    return ignored.write(true);
}

} // namespace

int AccessibilityHiddenLayer::hideTree(QQuickItem* item) {
    if (!item) {
        return 0;
    }
    int hidden = ignore(item) ? 1 : 0;
    for (QQuickItem* child : item->childItems()) {
        hidden += hideTree(child);
    }
    return hidden;
}

void AccessibilityHiddenLayer::setItem(QQuickItem* item) {
    if (item == item_) {
        return;
    }
    item_ = item;
    emit itemChanged();
    if (item_) {
        hideTree(item_);
        watch(item_);
    }
}

void AccessibilityHiddenLayer::watch(QQuickItem* item) {
    // Each item is watched once: the connection is unique, and a filter installed again stays
    // one filter.
    connect(item, &QQuickItem::childrenChanged, this, &AccessibilityHiddenLayer::scheduleHide,
            Qt::UniqueConnection);
    item->installEventFilter(this);
    for (QQuickItem* child : item->childItems()) {
        watch(child);
    }
}

bool AccessibilityHiddenLayer::eventFilter(QObject* watched, QEvent* event) {
    // An attached object made for an item after the tree was hidden (a text that changes while
    // accessibility is on, a control completing, a read of its `Accessible`): it is added as the
    // item's child before it is whole, so it is hidden after the turn as new items are.
    if (event->type() == QEvent::ChildAdded) {
        scheduleHide();
    }
    return QObject::eventFilter(watched, event);
}

void AccessibilityHiddenLayer::scheduleHide() {
    // New children are hidden after the turn, once their own bindings (which may make their
    // accessible parts) have run; a tree being taken down is not walked while it goes.
    if (scheduled_) {
        return;
    }
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        if (item_) {
            hideTree(item_);
            watch(item_);
        }
    });
}

} // namespace torvane::onboarding::demos

#include "moc_AccessibilityHiddenLayer.cpp" // NOLINT(bugprone-suspicious-include)
