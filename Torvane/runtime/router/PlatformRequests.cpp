#include "Torvane/runtime/router/PlatformRequests.h"

#include "Torvane/runtime/RuntimeRecordCoding.h"

namespace torvane::runtime {
BOOST_DESCRIBE_STRUCT(IDTokenRequest, (), (userId))
BOOST_DESCRIBE_STRUCT(IDTokenResponse, (), (token))
BOOST_DESCRIBE_STRUCT(OpenExternalRequest, (), (url))
BOOST_DESCRIBE_STRUCT(OpenPathRequest, (), (path))
BOOST_DESCRIBE_STRUCT(SessionRequest, (), (sessionId))
BOOST_DESCRIBE_STRUCT(PermissionRequest, (), (sessionId, permissions))
BOOST_DESCRIBE_STRUCT(CaptureRequest, (), (sessionId, command))
BOOST_DESCRIBE_STRUCT(SecretRequest, (), (userId, slot, value))
} // namespace torvane::runtime

TORVANE_RUNTIME_DEFINE_CODEC(torvane::runtime::IDTokenRequest)
TORVANE_RUNTIME_DEFINE_CODEC(torvane::runtime::IDTokenResponse)
TORVANE_RUNTIME_DEFINE_CODEC(torvane::runtime::OpenExternalRequest)
TORVANE_RUNTIME_DEFINE_CODEC(torvane::runtime::OpenPathRequest)
TORVANE_RUNTIME_DEFINE_CODEC(torvane::runtime::SessionRequest)
TORVANE_RUNTIME_DEFINE_CODEC(torvane::runtime::PermissionRequest)
TORVANE_RUNTIME_DEFINE_CODEC(torvane::runtime::CaptureRequest)
TORVANE_RUNTIME_DEFINE_CODEC(torvane::runtime::SecretRequest)
