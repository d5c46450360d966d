#pragma once
// What the session reads from the bodies of backend replies ("dataApi.call").

#include "Torvane/contracts/JsonCoding.h"

#include <cstdint>
#include <string>

namespace torvane::session {

// The user's invite link ("invites"), with how many invites are left.
struct InviteLink {
    std::int64_t remaining = 0;
    std::string url;

    bool operator==(const InviteLink&) const = default;
};

// Whether the backend admitted the account ("invites/claim").
struct AccessClaim {
    bool access = false;
};

// The explanation that a rejected backend request carries.
struct BackendFailure {
    std::string detail;
};

} // namespace torvane::session

namespace torvane::contracts {

template <>
struct Codec<session::InviteLink> {
    static void write(const session::InviteLink& value, boost::json::value& out);
    static session::InviteLink read(const boost::json::value& in, CodingPath& path);
};
template <>
struct Codec<session::AccessClaim> {
    static void write(const session::AccessClaim& value, boost::json::value& out);
    static session::AccessClaim read(const boost::json::value& in, CodingPath& path);
};
template <>
struct Codec<session::BackendFailure> {
    static void write(const session::BackendFailure& value, boost::json::value& out);
    static session::BackendFailure read(const boost::json::value& in, CodingPath& path);
};

} // namespace torvane::contracts
