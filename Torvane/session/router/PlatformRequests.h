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

TORVANE_DECLARE_RECORD_CODEC(runtime::IDTokenRequest)
TORVANE_DECLARE_RECORD_CODEC(runtime::IDTokenResponse)
TORVANE_DECLARE_RECORD_CODEC(runtime::OpenExternalRequest)
TORVANE_DECLARE_RECORD_CODEC(runtime::OpenPathRequest)
TORVANE_DECLARE_RECORD_CODEC(runtime::SessionRequest)
TORVANE_DECLARE_RECORD_CODEC(runtime::PermissionRequest)
TORVANE_DECLARE_RECORD_CODEC(runtime::CaptureRequest)
TORVANE_DECLARE_RECORD_CODEC(runtime::SecretRequest)

} // namespace torvane::contracts
