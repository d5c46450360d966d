#include "Torvane/session/SessionRecords.h"

#include "Torvane/contracts/RecordCoding.h"

#include <boost/describe/class.hpp>

namespace torvane::onboarding {
BOOST_DESCRIBE_STRUCT(InviteLink, (), (remaining, url))
} // namespace torvane::onboarding

namespace torvane::session {
BOOST_DESCRIBE_STRUCT(AccessClaim, (), (access))
BOOST_DESCRIBE_STRUCT(BackendFailure, (), (detail))
} // namespace torvane::session

TORVANE_DEFINE_RECORD_CODEC(torvane::session::InviteLink)
TORVANE_DEFINE_RECORD_CODEC(torvane::session::AccessClaim)
TORVANE_DEFINE_RECORD_CODEC(torvane::session::BackendFailure)
