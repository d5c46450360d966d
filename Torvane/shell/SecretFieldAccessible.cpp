#include "Torvane/shell/SecretFieldAccessible.h"

#include "Torvane/shell/QuickItemAccessible.h"

namespace torvane::shell {

namespace {

constexpr const char* marker = "torvaneSecret";

class SecretFieldAccessible final : public QuickItemAccessible {
public:
    explicit SecretFieldAccessible(QQuickItem* item)
        : QuickItemAccessible(item) {}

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
        QAccessible::State s = itemState();
        s.readOnly = item()->property("readOnly").toBool();
        s.editable = !s.readOnly && !s.disabled;
        s.focusable = !s.disabled;
        s.passwordEdit = true;
        return s;
    }
};

QAccessibleInterface* secretFieldFactory(const QString&, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || !object->property(marker).toBool()) {
        return nullptr;
    }
    return new SecretFieldAccessible(item);
}

} // namespace

void installSecretFieldAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(secretFieldFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace torvane::shell
