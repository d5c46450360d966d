#include "Torvane/onboarding/demos/AccessibilityHiddenLayer.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QTimer>

namespace torvane::onboarding::demos {

namespace {

// Sets the item's attached `Accessible.ignored`, made through the item's own QML context, where
// the attached type's name is known.
bool ignore(QQuickItem* item) {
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
    // Each item is watched once: a connection keyed to this layer.
    if (item->property("torvaneHiddenWatched").toBool()) {
        for (QQuickItem* child : item->childItems()) {
            watch(child);
        }
        return;
    }
    item->setProperty("torvaneHiddenWatched", true);
    connect(item, &QQuickItem::childrenChanged, this, &AccessibilityHiddenLayer::scheduleHide);
    for (QQuickItem* child : item->childItems()) {
        watch(child);
    }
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
