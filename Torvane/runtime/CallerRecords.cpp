#include "CallerRecords.h"

#include "Torvane/contracts/RecordCoding.h"

#include <boost/describe/class.hpp>

namespace torvane::runtime {
BOOST_DESCRIBE_STRUCT(DataAPICall, (), (path, token, deviceId, body))
BOOST_DESCRIBE_STRUCT(DataAPIReply, (), (status, contentType, server, body))
namespace HomeOrganization {
BOOST_DESCRIBE_STRUCT(ActParameters, (), (actions))
}
BOOST_DESCRIBE_STRUCT(NoParameters, (), ())
BOOST_DESCRIBE_STRUCT(ResearchParameters, (), (action, enabled, revision))
BOOST_DESCRIBE_STRUCT(DevicePairing, (), (code, expiresAt, done, expired, error))
BOOST_DESCRIBE_STRUCT(Preparation, (), (pairingRequired))
BOOST_DESCRIBE_STRUCT(Status, (), (set))
BOOST_DESCRIBE_STRUCT(Created, (), (code))
BOOST_DESCRIBE_STRUCT(Recovered, (), (contributed))
BOOST_DESCRIBE_STRUCT(WorkspaceAuthorization, (), (pending, error))
BOOST_DESCRIBE_STRUCT(VersionCheckResult, (), (problems))
BOOST_DESCRIBE_STRUCT(VersionSaveParameters, (), (name, version))
BOOST_DESCRIBE_STRUCT(VersionChoiceParameters, (), (version, stopWork))
BOOST_DESCRIBE_STRUCT(VersionDeleteParameters, (), (name))
BOOST_DESCRIBE_STRUCT(SignOutParameters, (), (signOut))
BOOST_DESCRIBE_STRUCT(CodeParameters, (), (code))
} // namespace torvane::runtime

TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::DataAPICall)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::DataAPIReply)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::HomeOrganization::ActParameters)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::NoParameters)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::ResearchParameters)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::DevicePairing)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::Preparation)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::Status)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::Created)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::Recovered)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::WorkspaceAuthorization)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::VersionCheckResult)
// Only sent: its draft is never read back.
namespace torvane::contracts {
void Codec<runtime::VersionSaveParameters>::write(const runtime::VersionSaveParameters& value,
                                                  boost::json::value& out) {
    RecordCodec<runtime::VersionSaveParameters>::write(value, out);
}
} // namespace torvane::contracts
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::VersionChoiceParameters)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::VersionDeleteParameters)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::SignOutParameters)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::CodeParameters)
