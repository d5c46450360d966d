#include "Torvane/session/router/PlatformRequests.h"

#include "Torvane/contracts/RecordCoding.h"

#include <boost/describe/class.hpp>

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

TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::IDTokenRequest)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::IDTokenResponse)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::OpenExternalRequest)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::OpenPathRequest)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::SessionRequest)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::PermissionRequest)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::CaptureRequest)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::SecretRequest)
