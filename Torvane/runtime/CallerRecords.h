#pragma once
// Parameter and result records of runtime methods that belong to the link's callers (the
// session controller, the folder organisation model, the settings window and the versions
// pane): the members those callers send and read, under their JSON keys.

#include "JSONValue.h"
#include "Torvane/contracts/VersionsRecords.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::runtime {

// Parameters of "dataApi.call": one backend request made through the host.
struct DataAPICall {
    std::string path;
    std::string token;
    std::string deviceId;
    std::optional<std::map<std::string, std::string>> body{};
};

// Result of "dataApi.call".
struct DataAPIReply {
    std::int64_t status = 0;
    std::string contentType;
    std::string server;
    std::string body;
};

namespace HomeOrganization {
// Parameters of "homeFolders.act": a batch of folder edits, each an action object of the
// folder organisation model.
struct ActParameters {
    std::vector<JSONValue> actions;
};
} // namespace HomeOrganization

// Parameters with no members, sent as an empty JSON object ("phone.startPairing", ...).
struct NoParameters {};

// Parameters of "research": "get" reads the consent, "set" changes it.
struct ResearchParameters {
    std::string action;
    std::optional<bool> enabled{};
    std::string revision;
};

// A pairing code with which another machine joins the user's vault.
struct DevicePairing {
    std::string code;
    double expiresAt = 0;
    bool done = false;
    bool expired = false;
    std::optional<std::string> error{};
};

// Result of "vault.prepare": whether this machine must first be paired.
struct Preparation {
    bool pairingRequired = false;
};

// Result of "vault.recovery.status": whether a recovery code has been set.
struct Status {
    bool set = false;
};

// Result of "vault.recovery.create": the new recovery code.
struct Created {
    std::string code;
};

// How the reply to "vault.recovery.use" reads.
struct Recovered {
    bool contributed = false;
};

// Result of "workspace.authorization".
struct WorkspaceAuthorization {
    bool pending = false;
    std::optional<std::string> error{};
};

// Result of "versions.check": the problems of an edited version.
struct VersionCheckResult {
    std::vector<std::string> problems;
};

// Parameters of "versions.check" and "versions.save": a name and the version's body.
struct VersionSaveParameters {
    using Draft = settings::versions::Draft;
    std::string name;
    Draft version;
};

// Parameters of "versions.choose": the version to run and the work to stop on the way.
struct VersionChoiceParameters {
    std::optional<std::string> version{};
    std::optional<std::vector<std::string>> stopWork{};
};

// Parameters of "versions.delete", "versions.saveState" and "versions.deleteState".
struct VersionDeleteParameters {
    std::string name;
};

// Parameters of "session.clear" when the session is withdrawn: always {"signOut": true}.
struct SignOutParameters {
    bool signOut = true;
};

// Parameters of "vault.pairing.join" and "vault.recovery.use": the code the user typed.
struct CodeParameters {
    std::string code;
};

} // namespace torvane::runtime

namespace torvane::contracts {

TORVANE_DECLARE_RECORD_CODEC(runtime::DataAPICall)
TORVANE_DECLARE_RECORD_CODEC(runtime::DataAPIReply)
TORVANE_DECLARE_RECORD_CODEC(runtime::HomeOrganization::ActParameters)
TORVANE_DECLARE_RECORD_CODEC(runtime::NoParameters)
TORVANE_DECLARE_RECORD_CODEC(runtime::ResearchParameters)
TORVANE_DECLARE_RECORD_CODEC(runtime::DevicePairing)
TORVANE_DECLARE_RECORD_CODEC(runtime::Preparation)
TORVANE_DECLARE_RECORD_CODEC(runtime::Status)
TORVANE_DECLARE_RECORD_CODEC(runtime::Created)
TORVANE_DECLARE_RECORD_CODEC(runtime::Recovered)
TORVANE_DECLARE_RECORD_CODEC(runtime::WorkspaceAuthorization)
TORVANE_DECLARE_RECORD_CODEC(runtime::VersionCheckResult)
TORVANE_DECLARE_RECORD_CODEC(runtime::VersionSaveParameters)
TORVANE_DECLARE_RECORD_CODEC(runtime::VersionChoiceParameters)
TORVANE_DECLARE_RECORD_CODEC(runtime::VersionDeleteParameters)
TORVANE_DECLARE_RECORD_CODEC(runtime::SignOutParameters)
TORVANE_DECLARE_RECORD_CODEC(runtime::CodeParameters)

} // namespace torvane::contracts
