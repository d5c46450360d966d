// A posted notification reaches another connection of the session bus as one signal that
// carries its name.
#include "platform/notifications/DistributedNotifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QObject>
#include <gtest/gtest.h>

using namespace torvane::platform::notifications;

namespace {

class Observer : public QObject {
    Q_OBJECT
public:
    QStringList heard;
public slots:
    void posted(const QString& name) { heard << name; }
};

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

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "DistributedNotificationsTest.moc"
