// The keychain store against a real Secret Service: the test starts its own session bus
// (dbus-run-session) and a GNOME Keyring daemon on it with a fresh keyring in a temporary home,
// so it never touches the user's own keyring.
#include "Torvane/identity/SecretServiceKeychain.h"

#include "Torvane/identity/DeviceIdentityStore.h"
#include "Torvane/identity/Errors.h"
#include "Torvane/identity/KeychainStore.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace torvane::identity;

namespace {

const char* const insideMarker = "TORVANE_TEST_PRIVATE_BUS";
const QString secretsName = QStringLiteral("org.freedesktop.secrets");

bool waitForSecretService() {
    auto* bus = QDBusConnection::sessionBus().interface();
    if (bus && bus->isServiceRegistered(secretsName)) {
        return true;
    }
    QDBusServiceWatcher watcher(secretsName, QDBusConnection::sessionBus(),
                                QDBusServiceWatcher::WatchForRegistration);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit); // safety time-out only
    if (bus && bus->isServiceRegistered(secretsName)) {
        return true;
    }
    loop.exec();
    return bus && bus->isServiceRegistered(secretsName);
}

torvane::platform::AppBundle bundle() {
    return torvane::platform::AppBundle(
        QString("/nonexistent"),
        QJsonObject{{"TorvaneKeychainService", "app.torvane.keychaintest"}});
}

// Runs the event loop until the task has ended (with a generous safety limit), and gives its
// result.
template <class T>
T finish(const AppTask<T>& task) {
    QElapsedTimer waited;
    waited.start();
    while (!task.isReady() && waited.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (!task.isReady()) {
        ADD_FAILURE() << "the keychain did not answer";
        throw std::runtime_error("the keychain did not answer");
    }
    return task.result();
}

} // namespace

TEST(SecretServiceKeychain, StoresReadsAndRemovesThroughTheSecretService) {
    KeychainStore store(SecretServiceKeychain::shared(), bundle());
    const std::string svc = store.service();
    EXPECT_EQ(finish(store.string(svc, "missing")), std::nullopt);

    finish(store.addIfAbsent("first", svc, "item"));
    finish(store.addIfAbsent("second", svc, "item"));
    EXPECT_EQ(finish(store.string(svc, "item")), "first");
    finish(store.remove(svc, "item"));
    finish(store.remove(svc, "item"));
    EXPECT_EQ(finish(store.string(svc, "item")), std::nullopt);

    EXPECT_EQ(finish(store.vaultSecret("user-a", "workspace", "s1")), "s1");
    EXPECT_EQ(finish(store.vaultSecret("user-b", "workspace", "s2")), "s2");
    EXPECT_EQ(finish(store.vaultSecret("user-a", "workspace", "s3")), "s3");
    EXPECT_EQ(finish(store.vaultSecret("user-b", "workspace", std::nullopt)), "s2");
    EXPECT_EQ(finish(store.vaultSecret("user-a", "identity", "")), "");
    EXPECT_EQ(finish(store.vaultSecret("user-a", "device", std::nullopt)), std::nullopt);

    const auto identity = finish(DeviceIdentityStore::loadOrCreate(store, "Studio.local"));
    EXPECT_EQ(identity.name, "Studio");
    EXPECT_EQ(finish(DeviceIdentityStore::loadOrCreate(store, "Studio.local")).id, identity.id);
    EXPECT_EQ(finish(store.string(svc, "device-id")), identity.id);
}

TEST(SecretServiceKeychain, ACallIsAwaitedWithoutRunningTheEventLoopInsideIt) {
    KeychainStore store(SecretServiceKeychain::shared(), bundle());
    // Work queued before the call runs only when the caller's event loop gets to it, never
    // inside the keychain call.
    bool ranEarly = false;
    QTimer::singleShot(0, [&] { ranEarly = true; });
    auto read = store.string(store.service(), "queued-check");
    EXPECT_FALSE(ranEarly);
    EXPECT_FALSE(read.isReady());
    EXPECT_EQ(finish(read), std::nullopt);
    EXPECT_TRUE(ranEarly);
}

TEST(SecretServiceKeychain, ACallLeftUnansweredFailsWhenItsTimeIsUp) {
    test::ManualScheduler timers;
    SecretServiceKeychain keychain(timers, std::chrono::seconds(60));
    KeychainStore store(keychain, bundle());
    auto read = store.string(store.service(), "slow-item");
    ASSERT_EQ(timers.once.size(), 1u);
    EXPECT_EQ(timers.once[0].first, std::chrono::milliseconds(60000));
    // The service has not been reached yet (the event loop has not run): its time is up.
    timers.fireOnce();
    ASSERT_TRUE(read.isReady());
    try {
        read.result();
        ADD_FAILURE() << "read without an answer";
    } catch (const KeychainError& e) {
        EXPECT_EQ(e.kind(), KeychainError::Kind::status);
        EXPECT_STREQ(e.what(), "Keyring access failed: The keyring did not answer in time.");
    }
    // The job given up on still runs to its end, and its late answer changes nothing; the
    // service takes calls one at a time, so the next call answers after it.
    auto next = store.string(store.service(), "slow-item");
    EXPECT_EQ(finish(next), std::nullopt);
    EXPECT_EQ(test::failureText<KeychainError>([&] { read.result(); }),
              "Keyring access failed: The keyring did not answer in time.");
    // Nor does a time limit that passes after the answer.
    timers.fireOnce();
    EXPECT_EQ(next.result(), std::nullopt);
}

TEST(SecretServiceKeychain, AWriteWhoseTimeIsUpCountsOnceTheItemShowsIt) {
    test::ManualScheduler timers;
    SecretServiceKeychain keychain(timers, std::chrono::seconds(60));
    KeychainStore store(keychain, bundle());
    const std::string svc = store.service();
    finish(store.addIfAbsent("old", svc, "late-write"));
    timers.once.clear();
    auto replaced = store.replace("new", svc, "late-write");
    // The existing item is found, then its new bytes go out: the service has not answered the
    // write when its time is up.
    QElapsedTimer waited;
    waited.start();
    while (timers.once.size() < 2 && waited.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_EQ(timers.once.size(), 2u);
    timers.fireOnce();
    // The write landed all the same, and reading the item back shows it.
    EXPECT_NO_THROW(finish(replaced));
    EXPECT_EQ(finish(store.string(svc, "late-write")), "new");
}

TEST(SecretServiceKeychain, NothingIsWrittenToAPlainFile) {
    KeychainStore store(SecretServiceKeychain::shared(), bundle());
    finish(store.addIfAbsent("do-not-leak-7f3a", store.service(), "plain-check"));
    // QtKeychain's fallback would write an INI file under the config home; our secret must not
    // appear in any file of the temporary home outside the keyring itself.
    QProcess grep;
    grep.start("grep", {"-rl", "do-not-leak-7f3a", QDir::homePath()});
    ASSERT_TRUE(grep.waitForFinished(20000));
    EXPECT_EQ(grep.readAllStandardOutput(), QByteArray());
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty(insideMarker)) {
        // Run this same program again on a private session bus with a throw-away home.
        QCoreApplication app(argc, argv);
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(insideMarker, "1");
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.remove("XDG_CURRENT_DESKTOP");
        QDir().mkpath(home.filePath("run"));
        QFile::setPermissions(home.filePath("run"), QFileDevice::ReadOwner |
                                                        QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner);
        if (QStandardPaths::findExecutable("dbus-run-session").isEmpty() ||
            QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty()) {
            fprintf(stderr, "dbus-run-session and gnome-keyring-daemon are needed\n");
            return 1;
        }
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList args{"--", QCoreApplication::applicationFilePath()};
        for (int i = 1; i < argc; ++i) {
            args << QString::fromLocal8Bit(argv[i]);
        }
        child.start("dbus-run-session", args);
        if (!child.waitForFinished(120000)) {
            child.kill();
            child.waitForFinished();
            return 1;
        }
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
    }

    QCoreApplication app(argc, argv);
    // A fresh login keyring, unlocked with a throw-away password given on stdin.
    QProcess daemon;
    daemon.start("gnome-keyring-daemon", {"--unlock", "--components=secrets"});
    daemon.write("torvane-test");
    daemon.closeWriteChannel();
    if (!daemon.waitForFinished(20000) || !waitForSecretService()) {
        fprintf(stderr, "the keyring daemon did not start\n");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
