// A posted notification reaches another connection of the session bus as one signal that
// carries its name; an observer of a name hears that name only, until it is dropped.
#include "platform/notifications/DistributedNotifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDeadlineTimer>
#include <QObject>
#include <QProcess>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string_view>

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

// A program that posts and ends at once (the host's `kinesto turn-ended`) still reaches the
// observers: the child is this test program, which posts and leaves without any clean-up.
TEST(DistributedNotifications, APostOutlivesAProgramThatEndsRightAfterIt) {
    std::vector<std::string> heard;
    auto observation = SessionBusNotificationCenter::shared().observe(
        "dev.example.last-words", [&](const auto&) { heard.push_back("heard"); });
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {"--post-and-exit", "dev.example.last-words"});
    ASSERT_TRUE(child.waitForFinished(30000));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << "a signal ended the poster";
    ASSERT_EQ(child.exitCode(), 0);
    EXPECT_TRUE(waitFor([&] { return !heard.empty(); }));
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

TEST(DistributedNotifications, AnObserverHearsItsNameUntilDropped) {
    int heard = 0;
    auto observation = SessionBusNotificationCenter::shared().observe(
        "com.velmor.kinesto.turn-ended", [&heard](const auto&) { ++heard; });
    // Another process of the session posts; so does this one.
    auto other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "poster");
    ASSERT_TRUE(other.isConnected());
    auto signal = QDBusMessage::createSignal(busPath, busInterface, busMember);
    signal << QString("dev.example.other");
    other.send(signal);
    signal = QDBusMessage::createSignal(busPath, busInterface, busMember);
    signal << QString("com.velmor.kinesto.turn-ended");
    other.send(signal);
    ASSERT_TRUE(waitFor([&] { return heard == 1; }));
    SessionBusNotificationCenter::shared().post("com.velmor.kinesto.turn-ended");
    ASSERT_TRUE(waitFor([&] { return heard == 2; }));

    // Dropped, it hears nothing more: a marker posted after the name arrives with nothing
    // before it.
    observation.reset();
    int markers = 0;
    auto marker =
        SessionBusNotificationCenter::shared().observe("dev.example.marker", [&](const auto& info) {
            ++markers;
            EXPECT_TRUE(info.empty());
        });
    SessionBusNotificationCenter::shared().post("com.velmor.kinesto.turn-ended");
    SessionBusNotificationCenter::shared().post("dev.example.marker");
    ASSERT_TRUE(waitFor([&] { return markers == 1; }));
    EXPECT_EQ(heard, 2);
    QDBusConnection::disconnectFromBus("poster");
}

TEST(DistributedNotifications, AnObserverHearsTheUserInfoThatCameWithTheName) {
    std::vector<DistributedNotificationCenter::UserInfo> heard;
    auto observation = SessionBusNotificationCenter::shared().observe(
        "dev.kinesto.fixture.command", [&](const auto& info) { heard.push_back(info); });
    SessionBusNotificationCenter::shared().post("dev.kinesto.fixture.command",
                                                {{"payload", "{\"kind\":\"click\"}"}, {"é", "ü"}});
    SessionBusNotificationCenter::shared().post("dev.kinesto.fixture.command");
    ASSERT_TRUE(waitFor([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard[0], (DistributedNotificationCenter::UserInfo{
                            {"payload", "{\"kind\":\"click\"}"}, {"é", "ü"}}));
    EXPECT_TRUE(heard[1].empty());
}

TEST(DistributedNotifications, TheSimulatedCenterCallsItsObserversWithinThePost) {
    SimulatedNotificationCenter center;
    std::vector<std::string> heard;
    auto first = center.observe("a", [&](const auto& info) {
        heard.push_back("first a " + (info.empty() ? std::string() : info.at("k")));
    });
    auto second = center.observe("b", [&](const auto&) { heard.push_back("second b"); });
    center.post("a", {{"k", "v"}});
    center.post("b");
    second.reset();
    center.post("b");
    EXPECT_EQ(heard, (std::vector<std::string>{"first a v", "second b"}));
    EXPECT_EQ(center.posted(), (std::vector<std::string>{"a", "b", "b"}));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::string_view(argv[1]) == "--post-and-exit") {
        SessionBusNotificationCenter::shared().post(argv[2]);
        std::_Exit(0);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "DistributedNotificationsTest.moc"
