#pragma once
// The runtime's configuration and the signed-in user's session.

#include "Torvane/contracts/JsonCoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::contracts {

// This machine's identity, sent with the session.
struct DeviceIdentity {
    std::string id;
    std::string name;

    friend bool operator==(const DeviceIdentity&, const DeviceIdentity&);
};
TORVANE_DESCRIBE_RECORD(DeviceIdentity, (id, name))

} // namespace torvane::contracts
