#include "Torvane/identity/KeychainStore.h"

#include "Torvane/identity/DeviceIdentityStore.h"
#include "Torvane/identity/Errors.h"

#include <gtest/gtest.h>

using namespace torvane::identity;
using torvane::platform::AppBundle;

namespace {

const std::string service = "app.torvane.test";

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
    EXPECT_EQ(store.string(service, "a"), std::nullopt);
    store.addIfAbsent("first", service, "a");
    store.addIfAbsent("second", service, "a"); // an existing item stays as it is
    EXPECT_EQ(store.string(service, "a"), "first");
    store.addIfAbsent("", service, "empty");
    EXPECT_EQ(store.string(service, "empty"), "");
    store.remove(service, "a");
    store.remove(service, "a"); // a missing item counts as success
    EXPECT_EQ(store.string(service, "a"), std::nullopt);
}

TEST(KeychainStore, BadDataAndFailuresAreErrors) {
    InMemoryKeychain keychain;
    KeychainStore store(keychain, bundleWithService());
    keychain.put(service, "nodata", std::nullopt);
    keychain.put(service, "binary", bytes("\xff\xfe"));
    for (const char* account : {"nodata", "binary"}) {
        try {
            store.string(service, account);
            FAIL() << account;
        } catch (const KeychainError& e) {
            EXPECT_EQ(e.kind(), KeychainError::Kind::invalidData);
            EXPECT_STREQ(e.what(), "The credential stored in the keyring is invalid.");
        }
    }
    keychain.failWith =
        KeychainStatus{-25293, std::string("The user name or passphrase is wrong.")};
    try {
        store.string(service, "x");
        FAIL();
    } catch (const KeychainError& e) {
        EXPECT_STREQ(e.what(), "Keyring access failed: The user name or passphrase is wrong.");
    }
    keychain.failWith = KeychainStatus{-34018, std::nullopt};
    try {
        store.addIfAbsent("v", service, "x");
        FAIL();
    } catch (const KeychainError& e) {
        EXPECT_STREQ(e.what(), "Keyring access failed: status -34018");
    }
    EXPECT_THROW(store.remove(service, "x"), KeychainError);

    // Replacing an item's data: a failed write keeps what was stored.
    keychain.failWith.reset();
    store.replace("old", service, "kept");
    keychain.failWith = KeychainStatus{-25293, std::nullopt};
    EXPECT_THROW(store.replace("new", service, "kept"), KeychainError);
    keychain.failWith.reset();
    EXPECT_EQ(store.string(service, "kept"), "old");
    store.replace("new", service, "kept");
    EXPECT_EQ(store.string(service, "kept"), "new");
}

TEST(KeychainStore, VaultSecretsPerUserAndSlot) {
    InMemoryKeychain keychain;
    KeychainStore store(keychain, bundleWithService());
    EXPECT_EQ(store.vaultSecret("A", "workspace", std::nullopt), std::nullopt);
    EXPECT_EQ(store.vaultSecret("A", "workspace", "s1"), "s1");
    EXPECT_EQ(store.vaultSecret("B", "workspace", "s2"), "s2");
    EXPECT_EQ(store.vaultSecret("A", "workspace", std::nullopt), "s1");
    EXPECT_EQ(keychain.item(service, "runtime-vault:A"), std::optional<QByteArray>(bytes("s1")));
    EXPECT_EQ(store.vaultSecret("A", "workspace", "s3"), "s3"); // replaces
    EXPECT_EQ(store.vaultSecret("A", "device", ""), "");
    EXPECT_EQ(store.vaultSecret(" A ", "identity", "x"), "x");
    EXPECT_TRUE(keychain.item(service, "runtime-identity: A ").has_value());

    // Bad bytes are replaced by a store, and the read-back succeeds.
    keychain.put(service, "runtime-device:C", bytes("\xff"));
    EXPECT_THROW(store.vaultSecret("C", "device", std::nullopt), KeychainError);
    EXPECT_EQ(store.vaultSecret("C", "device", "good"), "good");
}

TEST(KeychainStore, RefusesSlotsOutsideTheListWithoutTouchingTheKeychain) {
    InMemoryKeychain keychain;
    KeychainStore store(keychain, bundleWithService());
    for (const char* slot : {"vault", "Device", "", "other"}) {
        try {
            store.vaultSecret("A", slot, "x");
            FAIL() << slot;
        } catch (const KeychainError& e) {
            EXPECT_EQ(e.kind(), KeychainError::Kind::invalidData);
        }
    }
    EXPECT_EQ(keychain.calls, 0);
}

TEST(KeychainStore, MissingServiceNameFailsBeforeAnyKeychainCall) {
    for (const auto& name : {std::optional<QString>(), std::optional<QString>("")}) {
        InMemoryKeychain keychain;
        KeychainStore store(keychain, bundleWithService(name));
        try {
            store.vaultSecret("A", "device", std::nullopt);
            FAIL();
        } catch (const ConfigurationError& e) {
            EXPECT_EQ(e.setting(), "TorvaneKeychainService");
        }
        EXPECT_THROW(DeviceIdentityStore::loadOrCreate(store, "host"), ConfigurationError);
        EXPECT_EQ(keychain.calls, 0);
    }
}

TEST(DeviceIdentity, CreatesOnceAndReadsAfterwards) {
    InMemoryKeychain keychain;
    KeychainStore store(keychain, bundleWithService());
    const auto first = DeviceIdentityStore::loadOrCreate(store, "studio");
    EXPECT_TRUE(DeviceIdentityStore::isUUIDv4(first.id));
    EXPECT_EQ(first.id, QString::fromStdString(first.id).toLower().toStdString());
    EXPECT_EQ(first.name, "studio");
    EXPECT_EQ(DeviceIdentityStore::loadOrCreate(store, "studio"), first);
    EXPECT_EQ(keychain.item(service, "device-id"),
              std::optional<QByteArray>(QByteArray::fromStdString(first.id)));
}

TEST(DeviceIdentity, AcceptsUpperCaseAndRefusesMalformedIdsOnEveryLaunch) {
    InMemoryKeychain keychain;
    KeychainStore store(keychain, bundleWithService());
    const std::string upper = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    keychain.put(service, "device-id", QByteArray::fromStdString(upper));
    EXPECT_EQ(DeviceIdentityStore::loadOrCreate(store, "h").id, upper);

    for (const char* bad : {"0f8fad5b-d9cb-369f-a165-70867728950e", // version 3
                            "0f8fad5b-d9cb-469f-c165-70867728950e", // variant c
                            "not-a-uuid", ""}) {
        keychain.put(service, "device-id", QByteArray(bad));
        for (int launch = 0; launch < 2; ++launch) {
            try {
                DeviceIdentityStore::loadOrCreate(store, "h");
                FAIL() << bad;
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
        DeviceIdentityStore::loadOrCreate(store, ".local");
        FAIL();
    } catch (const AuthenticationError& e) {
        EXPECT_EQ(e.kind(), AuthenticationError::Kind::missingDeviceName);
        EXPECT_STREQ(e.what(), "Linux did not provide a device name.");
    }
}
