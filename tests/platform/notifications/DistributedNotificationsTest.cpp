// A posted notification reaches another connection of the session bus as one signal that
// carries its name.
#include "platform/notifications/DistributedNotifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDeadlineTimer>
#include <QObject>
#include <functional>
#include <gtest/gtest.h>

using namespace torvane::platform::notifications;

namespace {

class Observer : public QObject {
    Q_OBJECT
public:
    QStringList heard;
    QList<QMap<QString, QString>> infos;
public slots:
    void posted(const QString& name) { heard << name; }
    void postedWithInfo(const QString& name, const QMap<QString, QString>& info) {
        heard << name;
        infos << info;
    }
};

bool waitFor(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    return done();
}

} // namespace

TEST(DistributedNotifications, ReachOtherConnectionsOfTheSessionBus) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    auto other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "observer");
    ASSERT_TRUE(other.isConnected());
    Observer observer;
    ASSERT_TRUE(other.connect(QString(), busPath, busInterface, busMember, &observer,
                              SLOT(posted(QString))));
    SessionBusNotificationCenter::shared().post("com.velmor.kinesto.turn-ended");
    SessionBusNotificationCenter::shared().post("dev.example.second");
    QDeadlineTimer deadline(10000);
    while (observer.heard.size() < 2 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    EXPECT_EQ(observer.heard, (QStringList{"com.velmor.kinesto.turn-ended", "dev.example.second"}));
    QDBusConnection::disconnectFromBus("observer");
}

TEST(DistributedNotifications, CarryUserInfoToObserversThatAskForIt) {
    qDBusRegisterMetaType<QMap<QString, QString>>();
    auto other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "info-observer");
    ASSERT_TRUE(other.isConnected());
    Observer nameOnly;
    Observer withInfo;
    ASSERT_TRUE(other.connect(QString(), busPath, busInterface, busMember, &nameOnly,
                              SLOT(posted(QString))));
    ASSERT_TRUE(other.connect(QString(), busPath, busInterface, busMember, &withInfo,
                              SLOT(postedWithInfo(QString, QMap<QString, QString>))));
    SessionBusNotificationCenter::shared().post("dev.kinesto.fixture.command",
                                                {{"payload", "{\"kind\":\"click\"}"}});
    ASSERT_TRUE(waitFor([&] { return !withInfo.heard.isEmpty() && !nameOnly.heard.isEmpty(); }));
    EXPECT_EQ(nameOnly.heard, QStringList{"dev.kinesto.fixture.command"});
    EXPECT_EQ(withInfo.heard, QStringList{"dev.kinesto.fixture.command"});
    ASSERT_EQ(withInfo.infos.size(), 1);
    EXPECT_EQ(withInfo.infos[0].value("payload"), "{\"kind\":\"click\"}");
    QDBusConnection::disconnectFromBus("info-observer");
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "DistributedNotificationsTest.moc"
