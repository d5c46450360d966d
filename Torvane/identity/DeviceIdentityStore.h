#pragma once
// This machine's id, created once and kept in the keychain, and its name.

#include "Torvane/contracts/RuntimeSessionRecords.h"
#include "Torvane/identity/KeychainStore.h"

#include <QString>

namespace torvane::identity::DeviceIdentityStore {

using contracts::DeviceIdentity;

inline constexpr const char* keychainAccount = "device-id";

// Reads the stored id, creating a random version-4 UUID on the first launch. A stored id that
// is not a version-4 UUID fails with AuthenticationError::invalidDeviceID and is left as it is;
// an empty host name fails with AuthenticationError::missingDeviceName.
AppTask<DeviceIdentity> loadOrCreate();
AppTask<DeviceIdentity> loadOrCreate(KeychainStore store, QString hostName);

// The device name of a host name: without a trailing ".local" (any case), trimmed.
QString deviceName(const QString& hostName);
// Whether `text` is a version-4 UUID (any case).
bool isUUIDv4(const std::string& text);

} // namespace torvane::identity::DeviceIdentityStore
