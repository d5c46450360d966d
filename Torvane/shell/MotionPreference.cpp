#include "Torvane/shell/MotionPreference.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace torvane::shell {

MotionPreference::MotionPreference(QObject* parent)
    : QObject(parent) {
    ask();
}

MotionPreference* MotionPreference::create(QQmlEngine*, QJSEngine*) {
    return new MotionPreference();
}

void MotionPreference::setAnimationsEnabled(bool enabled) {
    if (reduceMotion_ == !enabled) {
        return;
    }
    reduceMotion_ = !enabled;
    emit reduceMotionChanged();
}

void MotionPreference::ask() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                               QStringLiteral("/org/freedesktop/portal/desktop"),
                                               QStringLiteral("org.freedesktop.portal.Settings"),
                                               QStringLiteral("Read"));
    call << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations");
    // Asked without starting a portal that is not running: a desktop without one has no setting.
    call.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError()) {
            return;
        }
        // The portal wraps the value once more.
        QVariant value = reply.value().variant();
        if (value.canConvert<QDBusVariant>()) {
            value = qvariant_cast<QDBusVariant>(value).variant();
        }
        if (value.typeId() == QMetaType::Bool) {
            setAnimationsEnabled(value.toBool());
        }
    });
}

} // namespace torvane::shell

#include "moc_MotionPreference.cpp"
