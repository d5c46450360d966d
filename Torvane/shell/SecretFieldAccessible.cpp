#include "Torvane/shell/SecretFieldAccessible.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQuickItem>
#include <QQuickWindow>

namespace torvane::shell {

namespace {

constexpr const char* marker = "torvaneSecret";

// Whether an item takes part in Qt Quick's accessibility tree (it has the Accessible attached
// object, which is a child of the item).
bool isAccessibleItem(const QQuickItem* item) {
    for (const QObject* child : item->children()) {
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) {
            return true;
        }
    }
    return false;
}

class SecretFieldAccessible final : public QAccessibleObject {
public:
    explicit SecretFieldAccessible(QQuickItem* item)
        : QAccessibleObject(item) {}

    QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }

    QWindow* window() const override { return item()->window(); }
    QAccessibleInterface* parent() const override {
        for (QQuickItem* p = item()->parentItem(); p; p = p->parentItem()) {
            if (isAccessibleItem(p)) {
                return QAccessible::queryAccessibleInterface(p);
            }
        }
        return item()->window() ? QAccessible::queryAccessibleInterface(item()->window()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return object()->property("accessibleName").toString();
        case QAccessible::Description:
            return object()->property("accessibleDescription").toString();
        default:
            // The value, and every other text, stays unsaid.
            return QString();
        }
    }
    QAccessible::Role role() const override { return QAccessible::EditableText; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.editable = true;
        s.focusable = true;
        s.passwordEdit = true;
        s.focused = item()->hasActiveFocus();
        s.invisible = !item()->isVisible();
        s.disabled = !item()->isEnabled();
        s.readOnly = item()->property("readOnly").toBool();
        return s;
    }
    QRect rect() const override {
        QQuickItem* it = item();
        if (!it->window()) {
            return {};
        }
        const QRectF scene = it->mapRectToScene(QRectF(0, 0, it->width(), it->height()));
        return QRect(it->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || !object->property(marker).toBool()) {
        return nullptr;
    }
    return new SecretFieldAccessible(item);
}

} // namespace

void installSecretFieldAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace torvane::shell
