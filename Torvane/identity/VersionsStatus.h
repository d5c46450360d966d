#pragma once
// What analytics reads of the runtime's versions status and of its feature flags. The runtime
// link's own records stand behind these once they are wired; the flags travel in their JSON form.

#include <boost/json.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace torvane::identity {

struct VersionsStatus {
    struct Assigned {
        std::optional<std::string> version;
        std::optional<std::string> syncedAt;
    };

    std::string version;
    std::string source;
    std::optional<std::string> arm;
    std::optional<std::int64_t> revision;
    // The JSON form of the runtime's feature flags.
    std::optional<boost::json::value> flags;
    Assigned assigned;
};

using FlagProperties = std::map<std::string, std::string>;

// The app's feature flags as analytics drives them: `update` takes the flags of an accepted
// version (none means the defaults), makes them current and answers the analytics flag
// properties of the effective flags.
class AppFlagsHook {
public:
    virtual ~AppFlagsHook() = default;
    virtual FlagProperties update(const std::optional<boost::json::value>& flags) = 0;
};

// The analytics flag properties of a flags record's JSON: "flag_" and the key for each member,
// with its string value; none at all unless the JSON is a flat object of strings.
FlagProperties analyticsProperties(const boost::json::value& flags);

// Flags without local overrides: the given flags, or the defaults ({"justInTimeShows":"list"}).
class DefaultAppFlags final : public AppFlagsHook {
public:
    FlagProperties update(const std::optional<boost::json::value>& flags) override;
};

} // namespace torvane::identity
