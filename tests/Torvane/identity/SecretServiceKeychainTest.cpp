// The keychain store against a real Secret Service: the test starts its own session bus
// (dbus-run-session) and a GNOME Keyring daemon on it with a fresh keyring in a temporary home,
// so it never touches the user's own keyring.
#include "Torvane/identity/SecretServiceKeychain.h"

#include "Torvane/core/Errors.h"
#include "Torvane/identity/DeviceIdentityStore.h"
#include "Torvane/identity/KeychainStore.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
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
// The marker's value on a bus where no Secret Service runs.
const char* const withoutService = "no-service";
const QString secretsName = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString itemInterface = QStringLiteral("org.freedesktop.Secret.Item");

const char* const keyringPassword = "torvane-test";

using Attributes = QMap<QString, QString>;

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

// The Secret Service as another program sees it: blocking calls on a session that sends
// secrets unencrypted, independent of the keychain under test.
class PlainSecrets {
public:
    struct Stored {
        Attributes attributes;
        QString label;
        QByteArray secret;
        QString contentType;
    };

    PlainSecrets() {
        qDBusRegisterMetaType<Attributes>();
        const auto reply =
            call(servicePath, serviceInterface, "OpenSession",
                 {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
        session_ = reply.arguments().value(1).value<QDBusObjectPath>();
    }

    void store(const Attributes& attributes, const QString& label, const QByteArray& secret) {
        const auto collection =
            call(servicePath, serviceInterface, "ReadAlias", {QStringLiteral("default")})
                .arguments()
                .value(0)
                .value<QDBusObjectPath>();
        QDBusArgument value;
        value.beginStructure();
        value << session_ << QByteArray() << secret << QStringLiteral("text/plain");
        value.endStructure();
        const QVariantMap properties{
            {itemInterface + ".Label", label},
            {itemInterface + ".Attributes", QVariant::fromValue(attributes)}};
        call(collection.path(), "org.freedesktop.Secret.Collection", "CreateItem",
             {properties, QVariant::fromValue(value), true});
    }

    // The unlocked items that have these attributes (and maybe more).
    std::vector<Stored> find(const Attributes& attributes) {
        const auto reply =
            call(servicePath, serviceInterface, "SearchItems", {QVariant::fromValue(attributes)});
        std::vector<Stored> found;
        for (const auto& item : qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(0))) {
            Stored stored;
            const auto secret =
                call(item.path(), itemInterface, "GetSecret", {QVariant::fromValue(session_)})
                    .arguments()
                    .value(0)
                    .value<QDBusArgument>();
            QDBusObjectPath session;
            QByteArray parameters;
            secret.beginStructure();
            secret >> session >> parameters >> stored.secret >> stored.contentType;
            secret.endStructure();
            stored.label = property(item, "Label").toString();
            property(item, "Attributes").value<QDBusArgument>() >> stored.attributes;
            found.push_back(stored);
        }
        return found;
    }

    // Locks the default collection, or unlocks it with the test keyring's password (through
    // GNOME Keyring's own call, without a prompt).
    void setLocked(bool locked) {
        const auto collection =
            call(servicePath, serviceInterface, "ReadAlias", {QStringLiteral("default")})
                .arguments()
                .value(0)
                .value<QDBusObjectPath>();
        if (locked) {
            call(servicePath, serviceInterface, "Lock",
                 {QVariant::fromValue(QList<QDBusObjectPath>{collection})});
            return;
        }
        QDBusArgument password;
        password.beginStructure();
        password << session_ << QByteArray() << QByteArray(keyringPassword)
                 << QStringLiteral("text/plain");
        password.endStructure();
        call(servicePath, "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
             "UnlockWithMasterPassword",
             {QVariant::fromValue(collection), QVariant::fromValue(password)});
    }

    static QDBusMessage call(const QString& path, const QString& interface, const char* name,
                             const QVariantList& arguments) {
        auto message = QDBusMessage::createMethodCall(secretsName, path, interface, name);
        message.setArguments(arguments);
        const auto reply = QDBusConnection::sessionBus().call(message);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << name << ": " << reply.errorMessage().toStdString();
        return reply;
    }

private:
    static QVariant property(const QDBusObjectPath& item, const char* name) {
        return call(item.path(), "org.freedesktop.DBus.Properties", "Get",
                    {itemInterface, QString(name)})
            .arguments()
            .value(0)
            .value<QDBusVariant>()
            .variant();
    }

    QDBusObjectPath session_;
};

KeychainQuery queryOf(const std::string& service, const std::string& account) {
    KeychainQuery query;
    query.service = service;
    query.account = account;
    return query;
}

Attributes lookupOf(const KeychainQuery& query) {
    return {{"xdg:schema", "org.qt.keychain"},
            {"server", QString::fromStdString(query.service)},
            {"user", QString::fromStdString(query.account)}};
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
    ASSERT_EQ(timers.waiting(std::chrono::seconds(60)), 1u);
    // The service has not answered yet (the event loop has not run): its time is up.
    timers.fireAfter(std::chrono::seconds(60));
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
    // The answer called off the next call's limit and the step limits of both calls' messages.
    EXPECT_TRUE(timers.once.empty());
    // Nor does a time limit that passes after the answer.
    timers.fireAfter(std::chrono::seconds(60));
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
    // write when its time is up. The find's answer called off its own limit.
    const auto limit = [&] {
        for (const auto& t : timers.once) {
            if (t.delay == std::chrono::seconds(60)) {
                return t.number;
            }
        }
        return std::uint64_t(0);
    };
    const auto spinUntil = [](const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return done();
    };
    ASSERT_TRUE(spinUntil([&] { return limit() != 0; }));
    const auto find = limit();
    ASSERT_TRUE(spinUntil([&] { return limit() != 0 && limit() != find; }));
    ASSERT_EQ(timers.waiting(std::chrono::seconds(60)), 1u);
    timers.fireAfter(std::chrono::seconds(60));
    // The write landed all the same, and reading the item back shows it.
    EXPECT_NO_THROW(finish(replaced));
    EXPECT_EQ(finish(store.string(svc, "late-write")), "new");
}

TEST(SecretServiceKeychain, NothingIsWrittenToAPlainFile) {
    KeychainStore store(SecretServiceKeychain::shared(), bundle());
    finish(store.addIfAbsent("do-not-leak-7f3a", store.service(), "plain-check"));
    // A plain-file fallback would write under the config home; our secret must not
    // appear in any file of the temporary home outside the keyring itself.
    QProcess grep;
    grep.start("grep", {"-rl", "do-not-leak-7f3a", QDir::homePath()});
    ASSERT_TRUE(grep.waitForFinished(20000));
    EXPECT_EQ(grep.readAllStandardOutput(), QByteArray());
}

TEST(SecretServiceKeychain, BytesTravelEncryptedAndArriveIntact) {
    auto& keychain = SecretServiceKeychain::shared();
    PlainSecrets plain;
    // Block boundaries of the padding, and every byte value.
    for (const int length : {0, 1, 15, 16, 17, 1000}) {
        QByteArray bytes(length, '\0');
        for (int i = 0; i < length; ++i) {
            bytes[i] = char((i * 131 + length) & 0xff);
        }
        const auto query =
            queryOf("app.torvane.keychaintest.bytes", "length-" + std::to_string(length));
        EXPECT_EQ(finish(keychain.add(query, bytes)).code, KeychainStatus::success) << length;
        // The service decrypted what this client encrypted...
        const auto stored = plain.find(lookupOf(query));
        ASSERT_EQ(stored.size(), 1u) << length;
        EXPECT_EQ(QByteArray::fromBase64(stored[0].secret), bytes) << length;
        // ...and this client decrypts what the service encrypted.
        const auto read = finish(keychain.copyMatching(query));
        EXPECT_EQ(read.first.code, KeychainStatus::success) << length;
        EXPECT_EQ(read.second, bytes) << length;
    }
}

TEST(SecretServiceKeychain, ItemsTheEarlierKeychainLibraryWroteAreReadReplacedAndRemoved) {
    auto& keychain = SecretServiceKeychain::shared();
    PlainSecrets plain;
    struct Form {
        const char* type;
        QByteArray secret;
        QByteArray bytes;
    };
    // As QtKeychain stored bytes, and text.
    const Form forms[] = {
        {"base64", QByteArray("b2xkAAFieXRlcw=="),
         QByteArray("old\0\x01"
                    "bytes",
                    10)},
        {"plaintext", "old text", "old text"},
    };
    for (const auto& form : forms) {
        const auto query = queryOf("app.torvane.keychaintest.earlier", form.type);
        auto attributes = lookupOf(query);
        attributes.insert("type", form.type);
        plain.store(attributes, QString::fromStdString(query.service), form.secret);

        const auto read = finish(keychain.copyMatching(query));
        EXPECT_EQ(read.first.code, KeychainStatus::success) << form.type;
        EXPECT_EQ(read.second, form.bytes) << form.type;
        EXPECT_EQ(finish(keychain.add(query, "other")).code, KeychainStatus::duplicateItem)
            << form.type;

        EXPECT_EQ(finish(keychain.update(query, "new")).code, KeychainStatus::success) << form.type;
        // One item is left, in the form the earlier library gave bytes.
        const auto stored = plain.find(lookupOf(query));
        ASSERT_EQ(stored.size(), 1u) << form.type;
        attributes.insert("type", "base64");
        EXPECT_EQ(stored[0].attributes, attributes) << form.type;
        EXPECT_EQ(stored[0].label, QString::fromStdString(query.service)) << form.type;
        EXPECT_EQ(stored[0].contentType, "text/plain") << form.type;
        EXPECT_EQ(stored[0].secret, QByteArray("new").toBase64()) << form.type;
        EXPECT_EQ(finish(keychain.copyMatching(query)).second, QByteArray("new")) << form.type;

        EXPECT_EQ(finish(keychain.remove(query)).code, KeychainStatus::success) << form.type;
        EXPECT_TRUE(plain.find(lookupOf(query)).empty()) << form.type;
    }
}

TEST(SecretServiceKeychain, AnAbsentItemIsNotFoundByEveryCall) {
    auto& keychain = SecretServiceKeychain::shared();
    const auto query = queryOf("app.torvane.keychaintest.absent", "nobody");
    const auto read = finish(keychain.copyMatching(query));
    EXPECT_EQ(read.first.code, KeychainStatus::itemNotFound);
    EXPECT_EQ(read.second, std::nullopt);
    EXPECT_EQ(finish(keychain.update(query, "x")).code, KeychainStatus::itemNotFound);
    EXPECT_EQ(finish(keychain.remove(query)).code, KeychainStatus::itemNotFound);
    // Nothing was made on the way.
    EXPECT_TRUE(PlainSecrets().find(lookupOf(query)).empty());
}

TEST(SecretServiceKeychain, ALockedKeyringWhosePromptIsDismissedFailsAndKeepsTheItem) {
    auto& keychain = SecretServiceKeychain::shared();
    PlainSecrets plain;
    const auto query = queryOf("app.torvane.keychaintest.locked", "item");
    ASSERT_EQ(finish(keychain.add(query, "kept")).code, KeychainStatus::success);
    plain.setLocked(true);
    // The keyring asks for its password through a prompt; with no display to show it on, the
    // prompt ends dismissed.
    struct Call {
        const char* name;
        AppTask<KeychainStatus> status;
    };
    auto read = keychain.copyMatching(query);
    Call calls[] = {
        {"read",
         [](AppTask<KeychainBackend::Item> r) -> AppTask<KeychainStatus> {
             co_return (co_await r).first;
         }(read)},
        {"add", keychain.add(queryOf("app.torvane.keychaintest.locked", "new"), "x")},
        {"update", keychain.update(query, "replaced")},
        {"remove", keychain.remove(query)},
    };
    for (auto& call : calls) {
        const auto status = finish(call.status);
        EXPECT_EQ(status.code, -128) << call.name;
        EXPECT_EQ(status.message, "The keyring's prompt was dismissed.") << call.name;
    }
    EXPECT_EQ(finish(read).second, std::nullopt);
    plain.setLocked(false);
    EXPECT_EQ(finish(keychain.copyMatching(query)).second, QByteArray("kept"));
    EXPECT_EQ(finish(keychain.remove(query)).code, KeychainStatus::success);
}

// Run by WithoutASecretServiceEveryCallFails, on a bus of its own.
TEST(NoSecretService, EveryCallFailsWithTheReason) {
    if (qEnvironmentVariable(insideMarker) != withoutService) {
        GTEST_SKIP() << "runs on a bus without a Secret Service";
    }
    auto& keychain = SecretServiceKeychain::shared();
    const auto query = queryOf("app.torvane.keychaintest", "no-service");
    const KeychainStatus statuses[] = {
        finish(keychain.copyMatching(query)).first,
        finish(keychain.add(query, "x")),
        finish(keychain.update(query, "x")),
        finish(keychain.remove(query)),
    };
    for (const auto& status : statuses) {
        EXPECT_FALSE(status.ok());
        EXPECT_NE(status.code, KeychainStatus::itemNotFound);
        EXPECT_NE(status.code, KeychainStatus::noAnswer);
        EXPECT_EQ(status.message, "No keyring (Secret Service) is running on this desktop.");
    }
}

TEST(SecretServiceKeychain, WithoutASecretServiceEveryCallFails) {
    // A bus that starts no services on demand, so no keyring comes up.
    QTemporaryDir dir;
    QFile config(dir.filePath("bus.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
    config.close();
    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(insideMarker, withoutService);
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    child.setProcessEnvironment(env);
    child.start("dbus-run-session",
                {"--config-file=" + config.fileName(), "--",
                 QCoreApplication::applicationFilePath(), "--gtest_filter=NoSecretService.*"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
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
        // Nowhere to show the keyring's prompts: they end dismissed.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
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
    if (qEnvironmentVariable(insideMarker) == withoutService) {
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    }
    // A fresh login keyring, unlocked with a throw-away password given on stdin.
    QProcess daemon;
    daemon.start("gnome-keyring-daemon", {"--unlock", "--components=secrets"});
    daemon.write(keyringPassword);
    daemon.closeWriteChannel();
    if (!daemon.waitForFinished(20000) || !waitForSecretService()) {
        fprintf(stderr, "the keyring daemon did not start\n");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
