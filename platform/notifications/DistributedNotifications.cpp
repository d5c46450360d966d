#include "platform/notifications/DistributedNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMap>

namespace torvane::platform::notifications {

namespace {

void send(const std::string& name, const DistributedNotificationCenter::UserInfo* userInfo) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    auto message =
        QDBusMessage::createSignal(QString::fromLatin1(busPath), QString::fromLatin1(busInterface),
                                   QString::fromLatin1(busMember));
    message << QString::fromStdString(name);
    if (userInfo) {
        QMap<QString, QString> info;
        for (auto& [key, value] : *userInfo) {
            info.insert(QString::fromStdString(key), QString::fromStdString(value));
        }
        qDBusRegisterMetaType<QMap<QString, QString>>();
        message << QVariant::fromValue(info);
    }
    bus.send(message);
}

} // namespace

void SessionBusNotificationCenter::post(const std::string& name) {
    send(name, nullptr);
}

void SessionBusNotificationCenter::post(const std::string& name, const UserInfo& userInfo) {
    send(name, &userInfo);
}

SessionBusNotificationCenter& SessionBusNotificationCenter::shared() {
    static SessionBusNotificationCenter center;
    return center;
}

} // namespace torvane::platform::notifications
