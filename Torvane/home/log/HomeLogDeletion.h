#pragma once
// The delete confirmation of one log card's thread: asked for from the card's menu, it stays open
// while the deletion runs and goes once the thread is gone; a deletion that fails keeps it open
// with the error's text beside its buttons, so the failure is never dropped. A card that is
// reused for another item starts with no confirmation and no error.
//
// GUI thread only.

#include "Torvane/home/log/HomeLog.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvane::home {

class HomeLogDeletion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeLog* log READ log WRITE setLog NOTIFY logChanged)
    Q_PROPERTY(QString itemId READ itemId WRITE setItemId NOTIFY itemIdChanged)
    // The confirmation shows.
    Q_PROPERTY(bool asking READ asking NOTIFY changed)
    // "Delete" was chosen and the deletion runs.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // Why the last deletion failed; empty when it did not.
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    explicit HomeLogDeletion(QObject* parent = nullptr);
    ~HomeLogDeletion() override;

    HomeLog* log() const { return log_; }
    void setLog(HomeLog* log);
    QString itemId() const { return itemID_; }
    void setItemId(const QString& id);
    bool asking() const { return asking_; }
    bool busy() const { return busy_; }
    QString error() const { return error_; }

    // "Delete thread…": the confirmation opens.
    Q_INVOKABLE void ask();
    // "Delete": deletes the thread, reported as the user's action; the confirmation goes when
    // the thread is gone and stays with the error when it is not.
    Q_INVOKABLE void confirm();
    // The confirmation went away without "Delete" (a deletion that still runs goes on).
    Q_INVOKABLE void cancel();

signals:
    void logChanged();
    void itemIdChanged();
    void changed();

private:
    void set(bool asking, bool busy, QString error);

    QPointer<HomeLog> log_;
    QString itemID_;
    bool asking_ = false;
    bool busy_ = false;
    QString error_;
    // Raised when the card moves to another item: a deletion of the old one then tells nothing.
    int generation_ = 0;
};

} // namespace torvane::home
