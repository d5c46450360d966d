#include "platform/notifications/DistributedNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace torvane::platform::notifications {

void SessionBusNotificationCenter::post(const std::string& name) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    auto message =
        QDBusMessage::createSignal(QString::fromLatin1(busPath), QString::fromLatin1(busInterface),
                                   QString::fromLatin1(busMember));
    message << QString::fromStdString(name);
    bus.send(message);
}

SessionBusNotificationCenter& SessionBusNotificationCenter::shared() {
    static SessionBusNotificationCenter center;
    return center;
}

} // namespace torvane::platform::notifications
