#pragma once
// The records that this area fills for the runtime host. They stand here until the shared
// contract records take them over; the member names are the JSON keys.

#include <string>

namespace torvane::identity {

// The parameters of "app.configure".
struct RuntimeConfiguration {
    std::string appBuild;
    std::string appStartedAt;
    std::string appVersion;
    std::string dataApiBaseUrl;
    std::string dataRoot;
    std::string inferenceBaseUrl;

    bool operator==(const RuntimeConfiguration&) const = default;
};

// This machine's id and name, sent with the session parameters.
struct DeviceIdentity {
    std::string id;
    std::string name;

    bool operator==(const DeviceIdentity&) const = default;
};

} // namespace torvane::identity
