#include "platform/notifications/DistributedNotifications.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMap>
#include <QObject>
#include <QThread>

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
    // Qt hands the signal to its bus thread, which may not have written it when a program that
    // posts and exits (`kinesto turn-ended`) ends. The bus answers a call only after what the
    // same connection sent before it, so one round trip to the bus itself sees the signal out.
    bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
}

// Receives the bus's signals for one name, on the thread it lives in.
class Receiver : public QObject {
    Q_OBJECT
public:
    explicit Receiver(DistributedNotificationCenter::Handler handler)
        : handler_(std::move(handler)) {}
public slots:
    // The whole message, so that a signal with user info and one without both arrive.
    void posted(const QString&, const QDBusMessage& message) {
        DistributedNotificationCenter::UserInfo userInfo;
        const auto arguments = message.arguments();
        if (arguments.size() > 1 && arguments[1].canConvert<QDBusArgument>()) {
            QMap<QString, QString> info;
            arguments[1].value<QDBusArgument>() >> info;
            for (auto it = info.cbegin(); it != info.cend(); ++it) {
                userInfo.emplace(it.key().toStdString(), it.value().toStdString());
            }
        }
        handler_(userInfo);
    }

private:
    DistributedNotificationCenter::Handler handler_;
};

class BusObservation final : public NotificationObservation {
public:
    BusObservation(const std::string& name, DistributedNotificationCenter::Handler handler)
        : name_(QString::fromStdString(name))
        , receiver_(new Receiver(std::move(handler))) {
        auto bus = QDBusConnection::sessionBus();
        // The bus matches arg0, so only this name's signals reach the process.
        connected_ =
            bus.isConnected() &&
            bus.connect(QString(), QString::fromLatin1(busPath), QString::fromLatin1(busInterface),
                        QString::fromLatin1(busMember), QStringList{name_}, QString(), receiver_,
                        SLOT(posted(QString, QDBusMessage)));
    }
    ~BusObservation() override {
        if (connected_) {
            QDBusConnection::sessionBus().disconnect(
                QString(), QString::fromLatin1(busPath), QString::fromLatin1(busInterface),
                QString::fromLatin1(busMember), QStringList{name_}, QString(), receiver_,
                SLOT(posted(QString, QDBusMessage)));
        }
        if (receiver_->thread() == QThread::currentThread()) {
            delete receiver_;
        } else {
            receiver_->deleteLater();
        }
    }

private:
    QString name_;
    Receiver* receiver_;
    bool connected_ = false;
};

class SimulatedObservation final : public NotificationObservation {
public:
    explicit SimulatedObservation(std::function<void()> remove)
        : remove_(std::move(remove)) {}
    ~SimulatedObservation() override { remove_(); }

private:
    std::function<void()> remove_;
};

} // namespace

void SessionBusNotificationCenter::post(const std::string& name) {
    send(name, nullptr);
}

void SessionBusNotificationCenter::post(const std::string& name, const UserInfo& userInfo) {
    send(name, &userInfo);
}

std::unique_ptr<NotificationObservation>
SessionBusNotificationCenter::observe(const std::string& name, Handler handler) {
    return std::make_unique<BusObservation>(name, std::move(handler));
}

SessionBusNotificationCenter& SessionBusNotificationCenter::shared() {
    static SessionBusNotificationCenter center;
    return center;
}

void SimulatedNotificationCenter::post(const std::string& name, const UserInfo& userInfo) {
    std::vector<std::shared_ptr<Handler>> handlers;
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(name);
        userInfos_.push_back(userInfo);
        for (auto& [id, observer] : observers_) {
            if (observer.name == name) {
                handlers.push_back(observer.handler);
            }
        }
    }
    // Outside the lock: a handler may post or observe in turn.
    for (auto& handler : handlers) {
        (*handler)(userInfo);
    }
}

std::unique_ptr<NotificationObservation>
SimulatedNotificationCenter::observe(const std::string& name, Handler handler) {
    std::lock_guard lock(mutex_);
    auto id = nextObserver_++;
    observers_[id] = {name, std::make_shared<Handler>(std::move(handler))};
    return std::make_unique<SimulatedObservation>([this, id] {
        std::lock_guard lock(mutex_);
        observers_.erase(id);
    });
}

} // namespace torvane::platform::notifications

#include "DistributedNotifications.moc"
