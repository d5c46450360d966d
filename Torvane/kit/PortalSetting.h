#pragma once
// One setting of the desktop, read through the desktop portal's Settings interface on the
// session bus and followed as the desktop changes it. It is asked once, without blocking and
// without starting a portal that is not running; until the desktop has told, or where there is
// no portal, it has no value.
//
// GUI thread only.

#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

namespace torvane::messages {

class PortalSetting : public QObject {
    Q_OBJECT

public:
    PortalSetting(QString group, QString key, QObject* parent = nullptr);

    const QString& group() const { return group_; }
    const QString& key() const { return key_; }
    // The desktop's value, or an invalid variant while it has not told.
    const QVariant& value() const { return value_; }

signals:
    void valueChanged(const QVariant& value);

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void ask();
    void take(QVariant value);

    QString group_;
    QString key_;
    QVariant value_;
};

} // namespace torvane::messages
