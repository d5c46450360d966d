#include "Torvane/identity/ResearchConsent.h"

#include "Torvane/contracts/RecordCoding.h"

#include <boost/describe/class.hpp>

namespace torvane::identity {
BOOST_DESCRIBE_STRUCT(ResearchConsent, (), (rotating, enabled, revision, cloud))
} // namespace torvane::identity

TORVANE_DEFINE_RECORD_CODEC(torvane::identity::ResearchConsent)
