#pragma once
// The app's feature flags as analytics drives them from the runtime's version state.

#include "Torvane/contracts/InterfaceEventRecords.h"

#include <map>
#include <optional>
#include <string>

namespace torvane::identity {

using FlagProperties = std::map<std::string, std::string>;

// `update` takes the flags of an accepted version (none means the defaults), makes them current
// and answers the analytics flag properties of the effective flags.
class AppFlagsHook {
public:
    virtual ~AppFlagsHook() = default;
    virtual FlagProperties update(const std::optional<contracts::VersionFlags>& flags) = 0;
};

// Flags without local overrides: the given flags, or the defaults (just-in-time suggestions
// shown in the list).
class DefaultAppFlags final : public AppFlagsHook {
public:
    FlagProperties update(const std::optional<contracts::VersionFlags>& flags) override;
};

} // namespace torvane::identity
