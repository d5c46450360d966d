#include "Torvane/kit/PortalSetting.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace torvane::messages {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The portal's Read wraps the value in one variant more than SettingChanged does.
QVariant unwrapped(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

} // namespace

PortalSetting::PortalSetting(QString group, QString key, QObject* parent)
    : QObject(parent)
    , group_(std::move(group))
    , key_(std::move(key)) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        settled_ = true;
        return;
    }
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                this, SLOT(settingChanged(QString, QString, QDBusVariant)));
    ask();
}

void PortalSetting::ask() {
    auto call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                               QStringLiteral("Read"));
    call << group_ << key_;
    call.setAutoStartService(false);
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *w;
        if (!reply.isError()) {
            take(unwrapped(reply.value().variant()));
        }
        settle();
    });
}

void PortalSetting::settingChanged(const QString& group, const QString& key,
                                   const QDBusVariant& value) {
    if (group == group_ && key == key_) {
        take(unwrapped(value.variant()));
    }
}

void PortalSetting::take(QVariant value) {
    if (value == value_ && value.isValid() == value_.isValid()) {
        return;
    }
    value_ = std::move(value);
    emit valueChanged(value_);
}

void PortalSetting::settle() {
    if (settled_) {
        return;
    }
    settled_ = true;
    emit settledChanged();
}

} // namespace torvane::messages

#include "moc_PortalSetting.cpp"
