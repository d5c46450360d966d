#pragma once
// The hover icons of one card of a Home log, as the list its row of icons repeats. The icons are
// asked of the log again whenever its items or suggestions change (and when the card asks, after
// one of its actions), and the list is brought to them icon by icon, keyed by action: an icon
// that looks the same is not told at all, a changed one (an archive disabled while the chat runs)
// is changed in place, and only an icon that comes or goes is inserted or removed. A running chat
// changes the log several times a turn; handing the row a new list each time made it remake
// every icon of every card shown.
//
// GUI thread only.

#include "Torvane/home/log/HomeLog.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvane::home {

class HomeLogCardIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeLog* log READ log WRITE setLog NOTIFY logChanged)
    Q_PROPERTY(QString itemId READ itemId WRITE setItemId NOTIFY itemIdChanged)
    // The icons from leading to trailing, with the roles "action" (empty for "More actions"),
    // "symbol", "isOn", "tooltip", "accessibleName" and "enabled".
    Q_PROPERTY(torvane::kit::KeyedRowsModel* list READ list CONSTANT)

public:
    explicit HomeLogCardIcons(QObject* parent = nullptr);
    ~HomeLogCardIcons() override;

    HomeLog* log() const { return log_; }
    void setLog(HomeLog* log);
    QString itemId() const { return itemId_; }
    void setItemId(const QString& itemId);
    kit::KeyedRowsModel* list() const { return list_; }

    // Asks the log for the icons now.
    Q_INVOKABLE void refresh();

signals:
    void logChanged();
    void itemIdChanged();

private:
    QPointer<HomeLog> log_;
    QString itemId_;
    kit::KeyedRowsModel* list_;
    QMetaObject::Connection revision_;
};

} // namespace torvane::home
