#pragma once
// The user's research and data-sharing consent, the result of the runtime method "research".

#include "Torvane/contracts/JsonCoding.h"

#include <optional>
#include <string>

namespace torvane::identity {

struct ResearchConsent {
    std::optional<bool> rotating;
    bool enabled = false;
    std::string revision;
    bool cloud = false;

    // Research takes part and data may go to the cloud.
    bool active() const { return enabled && cloud; }
    bool operator==(const ResearchConsent&) const = default;
};

} // namespace torvane::identity

namespace torvane::contracts {

template <>
struct Codec<identity::ResearchConsent> {
    static void write(const identity::ResearchConsent& v, boost::json::value& out);
    static identity::ResearchConsent read(const boost::json::value& in, CodingPath& path);
};

} // namespace torvane::contracts
