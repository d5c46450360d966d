#include "Torvane/shell/QuickItemAccessible.h"

#include "Torvane/kit/AccessibleAttached.h"

#include <QQuickWindow>

namespace torvane::shell {

QObject* QuickItemAccessible::attachedOf(const QQuickItem* item) {
    return messages::accessibleAttached(item);
}

QAccessibleInterface* QuickItemAccessible::parent() const {
    for (QQuickItem* p = item()->parentItem(); p; p = p->parentItem()) {
        // An ignored item is left out of the tree, as Qt leaves it out of its parent's children.
        const QObject* a = attachedOf(p);
        if (a && !a->property("ignored").toBool()) {
            return QAccessible::queryAccessibleInterface(p);
        }
    }
    return item()->window() ? QAccessible::queryAccessibleInterface(item()->window()) : nullptr;
}

QRect QuickItemAccessible::rect() const {
    QQuickItem* it = item();
    if (!it->window() || !it->isVisible()) {
        return {};
    }
    return screenRect(QRectF(0, 0, it->width(), it->height()));
}

QRect QuickItemAccessible::screenRect(const QRectF& local) const {
    QQuickItem* it = item();
    if (!it->window()) {
        return {};
    }
    const QRectF scene = it->mapRectToScene(local);
    return QRect(it->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
}

QVariant QuickItemAccessible::attached(const char* name) const {
    QObject* a = attachedOf(item());
    return a ? a->property(name) : QVariant();
}

QAccessible::State QuickItemAccessible::itemState() const {
    QQuickItem* it = item();
    QAccessible::State s;
    QQuickWindow* w = it->window();
    s.invisible = !w || !w->isVisible() || !it->isVisible() || qFuzzyIsNull(it->opacity());
    if (w && !s.invisible) {
        const QRectF scene = it->mapRectToScene(QRectF(0, 0, it->width(), it->height()));
        s.offscreen = !scene.intersects(QRectF(0, 0, w->width(), w->height()));
    }
    s.disabled = !it->isEnabled();
    // Controls say how they take the focus; other items take it by tab or not at all.
    const QVariant policy = it->property("focusPolicy");
    s.focusable = !s.disabled &&
                  (it->activeFocusOnTab() || (policy.isValid() && policy.toInt() != Qt::NoFocus));
    s.focused = it->hasActiveFocus();
    return s;
}

} // namespace torvane::shell
