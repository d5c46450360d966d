// The keychain store over the in-memory keychain, whose calls answer at once: each task has
// ended by the time the call returns.
#include "Torvane/identity/KeychainStore.h"

#include "Torvane/core/Errors.h"
#include "Torvane/identity/DeviceIdentityStore.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace torvane::identity;
using torvane::identity::test::ended;
using torvane::identity::test::failureText;
using torvane::platform::AppBundle;

namespace {

const std::string service = "app.torvane.test";
const std::string invalidCredential = "The credential stored in the keyring is invalid.";

AppBundle bundleWithService(std::optional<QString> name = QString::fromStdString(service)) {
    QJsonObject info;
    if (name) {
        info["TorvaneKeychainService"] = *name;
    }
    return AppBundle(QString("/nonexistent"), info);
}

QByteArray bytes(const char* s) {
    return QByteArray(s);
}

} // namespace

TEST(KeychainStore, ReadsAddsAndRemovesItems) {
    InMemoryKeychain keychain;
    KeychainStore store(keychain, bundleWithService());
    EXPECT_EQ(ended(store.string(service, "a")), std::nullopt);
    ended(store.addIfAbsent("first", service, "a"));
    ended(store.addIfAbsent("second", service, "a")); // an existing item stays as it is
    EXPECT_EQ(ended(store.string(service, "a")), "first");
    ended(store.addIfAbsent("", service, "empty"));
    EXPECT_EQ(ended(store.string(service, "empty")), "");
    ended(store.remove(service, "a"));
    ended(store.remove(service, "a")); // a missing item counts as success
    EXPECT_EQ(ended(store.string(service, "a")), std::nullopt);
}

TEST(KeychainStore, BadDataAndFailuresAreErrors) {
    InMemoryKeychain keychain;
    KeychainStore store(keychain, bundleWithService());
    keychain.put(service, "nodata", std::nullopt);
    keychain.put(service, "binary", bytes("\xff\xfe"));
    for (const char* account : {"nodata", "binary"}) {
        try {
            ended(store.string(service, account));
            ADD_FAILURE() << account;
        } catch (const KeychainError& e) {
            EXPECT_EQ(e.kind(), KeychainError::Kind::invalidData);
            EXPECT_EQ(e.what(), invalidCredential);
        }
    }
    keychain.failWith =
        KeychainStatus{-25293, std::string("The user name or passphrase is wrong.")};
    EXPECT_EQ(failureText<KeychainError>([&] { ended(store.string(service, "x")); }),
              "Keyring access failed: The user name or passphrase is wrong.");
    keychain.failWith = KeychainStatus{-34018, std::nullopt};
    try {
        ended(store.addIfAbsent("v", service, "x"));
        ADD_FAILURE() << "added without failing";
    } catch (const KeychainError& e) {
        EXPECT_EQ(e.kind(), KeychainError::Kind::status);
        EXPECT_EQ(e.statusCode(), -34018);
        EXPECT_STREQ(e.what(), "Keyring access failed: status -34018");
    }
    EXPECT_EQ(failureText<KeychainError>([&] { ended(store.remove(service, "x")); }),
              "Keyring access failed: status -34018");

    // Replacing an item's data: a failed write keeps what was stored.
    keychain.failWith.reset();
    ended(store.replace("old", service, "kept"));
    keychain.failWith = KeychainStatus{-25293, std::nullopt};
    EXPECT_EQ(failureText<KeychainError>([&] { ended(store.replace("new", service, "kept")); }),
              "Keyring access failed: status -25293");
    keychain.failWith.reset();
    EXPECT_EQ(ended(store.string(service, "kept")), "old");
    ended(store.replace("new", service, "kept"));
    EXPECT_EQ(ended(store.string(service, "kept")), "new");
}

TEST(KeychainStore, AWriteLeftUnansweredCountsOnlyWhenTheItemShowsIt) {
    const std::string noAnswer = "Keyring access failed: The keyring did not answer in time.";
    using Item = std::optional<std::string>;
    struct Case {
        const char* name;
        Item before;
        std::function<AppTask<void>(KeychainStore&)> write;
        bool lands;
        Item after;
        bool fails;
    };
    // Whether the value is known to be stored is the device id's concern, below.
    const auto addV = [](KeychainStore& s) -> AppTask<void> {
        co_await s.addIfAbsent("v", service, "k");
    };
    const Case cases[] = {
        {"add that landed", {}, addV, true, "v", false},
        {"add that did not land", {}, addV, false, {}, true},
        // Adding where an item is counts as success, whatever it holds.
        {"add over an item", "old", addV, false, "old", false},
        {"replace that landed", "old", [](auto& s) { return s.replace("new", service, "k"); }, true,
         "new", false},
        {"replace that did not land", "old", [](auto& s) { return s.replace("new", service, "k"); },
         false, "old", true},
        {"remove that landed",
         "old",
         [](auto& s) { return s.remove(service, "k"); },
         true,
         {},
         false},
        {"remove that did not land", "old", [](auto& s) { return s.remove(service, "k"); }, false,
         "old", true},
    };
    for (const auto& c : cases) {
        InMemoryKeychain keychain;
        KeychainStore store(keychain, bundleWithService());
        if (c.before) {
            keychain.put(service, "k", QByteArray::fromStdString(*c.before));
        }
        keychain.givenUpWrite = KeychainStatus{KeychainStatus::noAnswer,
                                               std::string("The keyring did not answer in time.")};
        keychain.givenUpWriteLands = c.lands;
        if (c.fails) {
            EXPECT_EQ(failureText<KeychainError>([&] { ended(c.write(store)); }), noAnswer)
                << c.name;
        } else {
            EXPECT_NO_THROW(ended(c.write(store))) << c.name;
        }
        EXPECT_EQ(ended(store.string(service, "k")), c.after) << c.name;
    }

    // The host's secret is stored and read back in one request: a late write still serves it.
    InMemoryKeychain keychain;
    KeychainStore store(keychain, bundleWithService());
    ended(store.vaultSecret("A", "workspace", "old"));
    keychain.givenUpWrite = KeychainStatus{KeychainStatus::noAnswer, std::nullopt};
    keychain.givenUpWriteLands = true;
    EXPECT_EQ(ended(store.vaultSecret("A", "workspace", "new")), "new");
}

TEST(KeychainStore, VaultSecretsPerUserAndSlot) {
    InMemoryKeychain keychain;
    KeychainStore store(keychain, bundleWithService());
    EXPECT_EQ(ended(store.vaultSecret("A", "workspace", std::nullopt)), std::nullopt);
    EXPECT_EQ(ended(store.vaultSecret("A", "workspace", "s1")), "s1");
    EXPECT_EQ(ended(store.vaultSecret("B", "workspace", "s2")), "s2");
    EXPECT_EQ(ended(store.vaultSecret("A", "workspace", std::nullopt)), "s1");
    EXPECT_EQ(keychain.item(service, "runtime-vault:A"), std::optional<QByteArray>(bytes("s1")));
    EXPECT_EQ(ended(store.vaultSecret("A", "workspace", "s3")), "s3"); // replaces
    EXPECT_EQ(ended(store.vaultSecret("A", "device", "")), "");
    EXPECT_EQ(ended(store.vaultSecret(" A ", "identity", "x")), "x");
    EXPECT_TRUE(keychain.item(service, "runtime-identity: A ").has_value());

    // Bad bytes are replaced by a store, and the read-back succeeds.
    keychain.put(service, "runtime-device:C", bytes("\xff"));
    EXPECT_EQ(
        failureText<KeychainError>([&] { ended(store.vaultSecret("C", "device", std::nullopt)); }),
        invalidCredential);
    EXPECT_EQ(ended(store.vaultSecret("C", "device", "good")), "good");
}

TEST(KeychainStore, RefusesSlotsOutsideTheListWithoutTouchingTheKeychain) {
    InMemoryKeychain keychain;
    KeychainStore store(keychain, bundleWithService());
    for (const char* slot : {"vault", "Device", "", "other"}) {
        try {
            ended(store.vaultSecret("A", slot, "x"));
            ADD_FAILURE() << slot;
        } catch (const KeychainError& e) {
            EXPECT_EQ(e.kind(), KeychainError::Kind::invalidData) << slot;
            EXPECT_EQ(e.what(), invalidCredential) << slot;
        }
    }
    EXPECT_EQ(keychain.calls, 0);
}

TEST(KeychainStore, MissingServiceNameFailsBeforeAnyKeychainCall) {
    const std::string text = "The app contains missing or invalid configuration for "
                             "TorvaneKeychainService. Reinstall Torvane.";
    for (const auto& name : {std::optional<QString>(), std::optional<QString>("")}) {
        InMemoryKeychain keychain;
        KeychainStore store(keychain, bundleWithService(name));
        try {
            ended(store.vaultSecret("A", "device", std::nullopt));
            ADD_FAILURE() << "read without a service name";
        } catch (const ConfigurationError& e) {
            EXPECT_EQ(e.setting(), "TorvaneKeychainService");
            EXPECT_EQ(e.what(), text);
        }
        EXPECT_EQ(failureText<ConfigurationError>(
                      [&] { ended(DeviceIdentityStore::loadOrCreate(store, "host")); }),
                  text);
        EXPECT_EQ(keychain.calls, 0);
    }
}

TEST(KeychainStore, AnOperationOutlivesTheStoreThatStartedIt) {
    InMemoryKeychain keychain;
    AppTask<std::optional<std::string>> task;
    {
        KeychainStore store(keychain, bundleWithService());
        task = store.vaultSecret("A", "workspace", "kept");
    }
    EXPECT_EQ(ended(task), "kept");
}

TEST(DeviceIdentity, CreatesOnceAndReadsAfterwards) {
    InMemoryKeychain keychain;
    KeychainStore store(keychain, bundleWithService());
    const auto first = ended(DeviceIdentityStore::loadOrCreate(store, "studio"));
    EXPECT_TRUE(DeviceIdentityStore::isUUIDv4(first.id));
    EXPECT_EQ(first.id, QString::fromStdString(first.id).toLower().toStdString());
    EXPECT_EQ(first.name, "studio");
    EXPECT_EQ(ended(DeviceIdentityStore::loadOrCreate(store, "studio")), first);
    EXPECT_EQ(keychain.item(service, "device-id"),
              std::optional<QByteArray>(QByteArray::fromStdString(first.id)));
}

// The in-memory keychain, listing the calls it is asked in order; another start of the app may
// write its id just before the first add.
class ListedKeychain final : public KeychainBackend {
public:
    AppTask<Item> copyMatching(KeychainQuery query) override {
        calls.push_back("read");
        return keychain.copyMatching(std::move(query));
    }
    AppTask<KeychainStatus> add(KeychainQuery query, QByteArray data) override {
        calls.push_back("add");
        if (auto id = std::exchange(writtenBeforeAdd, std::nullopt)) {
            keychain.put(query.service, query.account, QByteArray::fromStdString(*id));
        }
        return keychain.add(std::move(query), std::move(data));
    }
    AppTask<KeychainStatus> update(KeychainQuery query, QByteArray data) override {
        calls.push_back("update");
        return keychain.update(std::move(query), std::move(data));
    }
    AppTask<KeychainStatus> remove(KeychainQuery query) override {
        calls.push_back("remove");
        return keychain.remove(std::move(query));
    }

    InMemoryKeychain keychain;
    std::optional<std::string> writtenBeforeAdd;
    std::vector<std::string> calls;
};

TEST(DeviceIdentity, ANewIdIsKeptAsWrittenUnlessTheKeychainMayHoldAnother) {
    const std::string other = "0f8fad5b-d9cb-469f-a165-70867728950e";
    struct Case {
        const char* name;
        std::optional<std::string> writtenBeforeAdd;
        bool addUnanswered;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"a first launch", {}, false, {"read", "add"}},
        {"another start wrote first", other, false, {"read", "add", "read"}},
        // The add's answer never came, and the item it left is read to confirm it, then read.
        {"an add left unanswered", {}, true, {"read", "add", "read", "read"}},
    };
    for (const auto& c : cases) {
        ListedKeychain listed;
        listed.writtenBeforeAdd = c.writtenBeforeAdd;
        if (c.addUnanswered) {
            listed.keychain.givenUpWrite = KeychainStatus{KeychainStatus::noAnswer, std::nullopt};
            listed.keychain.givenUpWriteLands = true;
        }
        KeychainStore store(listed, bundleWithService());
        const auto device = ended(DeviceIdentityStore::loadOrCreate(store, "studio"));
        EXPECT_TRUE(DeviceIdentityStore::isUUIDv4(device.id)) << c.name;
        EXPECT_EQ(listed.keychain.item(service, "device-id"),
                  std::optional<QByteArray>(QByteArray::fromStdString(device.id)))
            << c.name << ": the id in use is the stored one";
        if (c.writtenBeforeAdd) {
            EXPECT_EQ(device.id, *c.writtenBeforeAdd) << c.name;
        }
        EXPECT_EQ(listed.calls, c.calls) << c.name;
    }
}

TEST(DeviceIdentity, AcceptsUpperCaseAndRefusesMalformedIdsOnEveryLaunch) {
    InMemoryKeychain keychain;
    KeychainStore store(keychain, bundleWithService());
    const std::string upper = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    keychain.put(service, "device-id", QByteArray::fromStdString(upper));
    EXPECT_EQ(ended(DeviceIdentityStore::loadOrCreate(store, "h")).id, upper);

    for (const char* bad : {"0f8fad5b-d9cb-369f-a165-70867728950e", // version 3
                            "0f8fad5b-d9cb-469f-c165-70867728950e", // variant c
                            "0f8fad5bd-9cb-469f-a165-70867728950e", // a dash out of place
                            "0f8fad5b-d9cb-469f-a165-70867728950g", // not hexadecimal
                            "0f8fad5b-d9cb-469f-a165-70867728950e\n", "not-a-uuid", ""}) {
        keychain.put(service, "device-id", QByteArray(bad));
        for (int launch = 0; launch < 2; ++launch) {
            try {
                ended(DeviceIdentityStore::loadOrCreate(store, "h"));
                ADD_FAILURE() << bad;
            } catch (const AuthenticationError& e) {
                EXPECT_EQ(e.kind(), AuthenticationError::Kind::invalidDeviceID);
                EXPECT_STREQ(e.what(), "The device ID stored in the keyring is invalid.");
            }
        }
        EXPECT_EQ(keychain.item(service, "device-id"), std::optional<QByteArray>(QByteArray(bad)))
            << "a malformed id is never replaced";
    }
}

TEST(DeviceIdentity, NamesTheMachineFromItsHostName) {
    const std::pair<const char*, const char*> cases[] = {
        {"Studio.local", "Studio"},
        {"Studio.LOCAL", "Studio"},
        {"studio.localdomain", "studio.localdomain"},
        {" studio \n", "studio"},
        {".local", ""},
    };
    for (const auto& [host, name] : cases) {
        EXPECT_EQ(DeviceIdentityStore::deviceName(host), QString(name)) << host;
    }
    InMemoryKeychain keychain;
    KeychainStore store(keychain, bundleWithService());
    try {
        ended(DeviceIdentityStore::loadOrCreate(store, ".local"));
        ADD_FAILURE() << "named a machine without a name";
    } catch (const AuthenticationError& e) {
        EXPECT_EQ(e.kind(), AuthenticationError::Kind::missingDeviceName);
        EXPECT_STREQ(e.what(), "Linux did not provide a device name.");
    }
}
