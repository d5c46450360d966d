#include "ControlRole.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace torvane::messages {

ControlRole::ControlRole(QObject* control)
    : QObject(control) {}

ControlRole* ControlRole::qmlAttachedProperties(QObject* control) {
    return new ControlRole(control);
}

void ControlRole::setRole(int role) {
    if (role_ == role) {
        return;
    }
    role_ = role;
    if (!accessibleRole_.isValid()) {
        // Read and written through QML's own name for it: the attached object's type is not
        // public.
        accessibleRole_ =
            QQmlProperty(parent(), QStringLiteral("Accessible.role"), qmlContext(parent()));
        accessibleRole_.connectNotifySignal(this, SLOT(keep()));
    }
    keep();
    emit roleChanged();
}

void ControlRole::keep() {
    if (role_ != 0 && accessibleRole_.read().toInt() != role_) {
        accessibleRole_.write(role_);
    }
}

} // namespace torvane::messages
