#include "Torvane/session/SessionRecords.h"

#include "Torvane/runtime/RuntimeRecordCoding.h"

namespace torvane::session {
BOOST_DESCRIBE_STRUCT(InviteLink, (), (remaining, url))
BOOST_DESCRIBE_STRUCT(AccessClaim, (), (access))
BOOST_DESCRIBE_STRUCT(BackendFailure, (), (detail))
} // namespace torvane::session

TORVANE_RUNTIME_DEFINE_CODEC(torvane::session::InviteLink)
TORVANE_RUNTIME_DEFINE_CODEC(torvane::session::AccessClaim)
TORVANE_RUNTIME_DEFINE_CODEC(torvane::session::BackendFailure)
