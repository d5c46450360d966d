#pragma once
// The parameter and result records of the platform requests, each read from (or, for
// IDTokenResponse, written to) JSON with its member names as keys.

#include "Torvane/capture/CaptureRecords.h"
#include "Torvane/contracts/JsonCoding.h"

#include <optional>
#include <string>
#include <vector>

namespace torvane::runtime {

struct IDTokenRequest {
    std::string userId;
};

struct IDTokenResponse {
    std::string token;
};

struct OpenExternalRequest {
    std::string url;
};

struct OpenPathRequest {
    std::string path;
};

struct SessionRequest {
    std::string sessionId;
};

struct PermissionRequest {
    std::string sessionId;
    std::vector<std::string> permissions;
};

struct CaptureRequest {
    std::string sessionId;
    capture::NativeCaptureCommand command;
};

struct SecretRequest {
    std::string userId;
    std::string slot;
    std::optional<std::string> value;
};

} // namespace torvane::runtime

namespace torvane::contracts {

#define TORVANE_PLATFORM_REQUEST_CODEC(Record)                                                     \
    template <>                                                                                    \
    struct Codec<Record> {                                                                         \
        static void write(const Record& value, boost::json::value& out);                           \
        static Record read(const boost::json::value& in, CodingPath& path);                        \
    };

TORVANE_PLATFORM_REQUEST_CODEC(runtime::IDTokenRequest)
TORVANE_PLATFORM_REQUEST_CODEC(runtime::IDTokenResponse)
TORVANE_PLATFORM_REQUEST_CODEC(runtime::OpenExternalRequest)
TORVANE_PLATFORM_REQUEST_CODEC(runtime::OpenPathRequest)
TORVANE_PLATFORM_REQUEST_CODEC(runtime::SessionRequest)
TORVANE_PLATFORM_REQUEST_CODEC(runtime::PermissionRequest)
TORVANE_PLATFORM_REQUEST_CODEC(runtime::CaptureRequest)
TORVANE_PLATFORM_REQUEST_CODEC(runtime::SecretRequest)

#undef TORVANE_PLATFORM_REQUEST_CODEC

} // namespace torvane::contracts
