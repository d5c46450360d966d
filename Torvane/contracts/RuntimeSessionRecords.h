#pragma once
// The runtime's start-up configuration and the signed-in user's session.

#include "Torvane/contracts/JsonCoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::contracts {

// This machine's identity, sent with the session.
struct DeviceIdentity {
    // A lower-case version-4 UUID, made once and kept
    std::string id;
    std::string name;

    friend bool operator==(const DeviceIdentity&, const DeviceIdentity&);
};
TORVANE_DESCRIBE_RECORD(DeviceIdentity, (id, name))

// Parameters of "app.configure".
struct RuntimeConfiguration {
    std::string appBuild;
    std::string appStartedAt;
    std::string appVersion;
    std::string dataApiBaseUrl;
    std::string dataRoot;
    std::string inferenceBaseUrl;

    friend bool operator==(const RuntimeConfiguration&, const RuntimeConfiguration&);
};
TORVANE_DESCRIBE_RECORD(RuntimeConfiguration, (appBuild, appStartedAt, appVersion, dataApiBaseUrl,
                                               dataRoot, inferenceBaseUrl))

// Parameters of "vault.prepare" and "session.set".
struct RuntimeSessionParameters {
    DeviceIdentity device;
    bool proactive = false;
    // The signed-in user's ID token: a credential, never logged
    std::string token;
    std::string userId;

    friend bool operator==(const RuntimeSessionParameters&, const RuntimeSessionParameters&);
};
TORVANE_DESCRIBE_RECORD(RuntimeSessionParameters, (device, proactive, token, userId))

} // namespace torvane::contracts
