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
    // Whether the first read is over: the desktop answered it (with a value or with an
    // error), it went unanswered past its deadline, or there is no bus to ask on. Until then
    // a missing value means "not known yet" rather than "the desktop has none".
    bool settled() const { return settled_; }

signals:
    void valueChanged(const QVariant& value);
    void settledChanged();

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void ask();
    void take(QVariant value);
    void settle();

    QString group_;
    QString key_;
    QVariant value_;
    bool settled_ = false;
};

} // namespace torvane::messages
