#pragma once
// The runtime's account of its versions, the answer of every versions method but
// "versions.check", and the editable body of a version that the versions pane sends back.
//
// The status records are only read: a required member must be present and of its kind at every
// depth, an optional one that is missing or null is absent, and no default is filled in (a
// missing optional list stays absent, not empty). The draft is only written: "description" and
// the three worker maps always ({} when empty), "state" only when present, "flags" always.
// Writing a status or reading a draft is declared but never defined, so a use of either fails to
// link.
//
// Worker maps go from a worker's name to its settings' values by setting name: a worker runs in
// a module exactly when its name is a key; a setting without an entry has its default, the first
// of its `values`. Flag maps go from an app flag's name to its value.
//
// They are the versions pane's records (hence their namespace), kept with the host's records so
// that the runtime link's versions calls can read and write them.

#include "Torvane/contracts/InterfaceEventRecords.h"
#include "Torvane/contracts/JsonCoding.h"

#include <boost/container/flat_map.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torvane::settings::versions {

// Sorted vectors: a status holds a map per worker of every version (tens of thousands on a
// runtime of many versions), which then cost one allocation each instead of one per entry.
using SettingMap = boost::container::flat_map<std::string, std::string>;
using WorkerMap = boost::container::flat_map<std::string, SettingMap>;
using FlagMap = boost::container::flat_map<std::string, std::string>;

struct VersionsStatus {
    // One version; its name is its identity in lists.
    struct Version {
        std::string name;
        std::string description;
        WorkerMap roruz;
        WorkerMap suggestions;
        WorkerMap meetings;
        // The data it starts from: absent for the main data, "fresh", "current" or "saved:"
        // and a snapshot's name.
        std::optional<std::string> state{};
        std::optional<FlagMap> flags{};
        // Saved by the user, not built into the runtime's code.
        bool mine = false;
        // Why it cannot run with the current code; empty when it can.
        std::vector<std::string> problems;
    };

    // A worker's setting, and in `flagInfo` an app flag; the first value is the default.
    struct Setting {
        std::string name;
        std::string description;
        std::vector<std::string> values;
    };

    struct Worker {
        std::string name;
        std::string description;
        std::vector<Setting> settings;
    };

    struct Module {
        std::string summary;
        std::vector<Worker> workers;
    };

    struct Modules {
        Module roruz;
        Module suggestions;
        Module meetings;
    };

    // What the analytics service assigned, and when it last answered.
    struct Assigned {
        std::optional<std::string> version{};
        std::optional<std::string> syncedAt{};
    };

    // The version the user picked, when it cannot run.
    struct Pick {
        std::string name;
        std::string problem;
    };

    // A saved version that should be removed.
    struct Removable {
        std::string name;
        std::string problem;
    };

    // Unfinished work that a switch to other data stops.
    struct Work {
        std::string chatId;
        std::string token;
        std::string label;
    };

    // A part of the data that holds state; a worker setting of the same name chooses how the
    // worker uses it.
    struct Part {
        std::string name;
        std::string about;
        std::vector<std::string> files;
        std::string writers;
    };

    // Files of the data that belong to no part.
    struct OwnFiles {
        std::string about;
        std::vector<std::string> paths;
    };

    // The data states: "main" or "version/" and a name in use, saved snapshots, the versions
    // whose own data exists, and whether the runtime restarts after a switch.
    struct States {
        std::string active;
        std::vector<std::string> saved;
        std::vector<std::string> holds;
        std::vector<std::string> owned;
        std::optional<bool> restarting{};
    };

    std::optional<std::vector<Work>> work{};
    std::string version;
    // "developer", "posthog"; anything else means the default runs.
    std::string source;
    std::optional<std::string> arm{};
    std::optional<std::int64_t> revision{};
    Assigned assigned;
    std::optional<Pick> pick{};
    std::vector<Version> versions;
    Modules modules;
    std::optional<std::vector<Part>> parts{};
    std::optional<std::vector<OwnFiles>> ownFiles{};
    std::optional<contracts::VersionFlags> flags{};
    std::optional<std::vector<Setting>> flagInfo{};
    std::vector<std::string> problems;
    std::vector<Removable> removable;
    std::optional<std::string> file{};
    std::optional<States> state{};

    // `state`, or the main data with nothing saved or owned and no restart.
    States states() const;
    // The first version named like `version`; none when none is.
    const Version* running() const;
    // Whether the runtime says it is restarting.
    bool isRestarting() const;
};

bool operator==(const VersionsStatus::Version&, const VersionsStatus::Version&);
bool operator==(const VersionsStatus::Setting&, const VersionsStatus::Setting&);
bool operator==(const VersionsStatus::Worker&, const VersionsStatus::Worker&);
bool operator==(const VersionsStatus::Module&, const VersionsStatus::Module&);
bool operator==(const VersionsStatus::Modules&, const VersionsStatus::Modules&);
bool operator==(const VersionsStatus::Assigned&, const VersionsStatus::Assigned&);
bool operator==(const VersionsStatus::Pick&, const VersionsStatus::Pick&);
bool operator==(const VersionsStatus::Removable&, const VersionsStatus::Removable&);
bool operator==(const VersionsStatus::Work&, const VersionsStatus::Work&);
bool operator==(const VersionsStatus::Part&, const VersionsStatus::Part&);
bool operator==(const VersionsStatus::OwnFiles&, const VersionsStatus::OwnFiles&);
bool operator==(const VersionsStatus::States&, const VersionsStatus::States&);
bool operator==(const VersionsStatus&, const VersionsStatus&);

// The part of a status that analytics and the app's flags take.
contracts::VersionsStatus analyticsStatus(const VersionsStatus& status);

// A version's editable body, as "versions.save" and "versions.check" send it.
struct Draft {
    std::string description;
    WorkerMap roruz;
    WorkerMap suggestions;
    WorkerMap meetings;
    std::optional<std::string> state{};
    FlagMap flags;
};

// Member by member in declared order: texts under canonical equivalence, maps by their whole
// content, an absent state equal only to an absent one.
bool operator==(const Draft&, const Draft&);

// Agrees with ==: the members combined in order, each map's entries whatever their order, text
// by its canonical decomposition, an absent state apart from an empty one.
std::size_t hashValue(const Draft& draft);

namespace detail {
// The hash pieces the draft and the pane's edit record share.
std::size_t textHash(const std::string& text);
std::size_t mapHash(const FlagMap& map);
std::size_t mapHash(const WorkerMap& map);
std::size_t optionalTextHash(const std::optional<std::string>& text);
void combine(std::size_t& seed, std::size_t value);
} // namespace detail

} // namespace torvane::settings::versions

template <>
struct std::hash<torvane::settings::versions::Draft> {
    std::size_t operator()(const torvane::settings::versions::Draft& d) const {
        return torvane::settings::versions::hashValue(d);
    }
};

namespace torvane::contracts {

TORVANE_DECLARE_RECORD_CODEC(settings::versions::VersionsStatus)
TORVANE_DECLARE_RECORD_CODEC(settings::versions::VersionsStatus::Version)
TORVANE_DECLARE_RECORD_CODEC(settings::versions::VersionsStatus::Setting)
TORVANE_DECLARE_RECORD_CODEC(settings::versions::VersionsStatus::Worker)
TORVANE_DECLARE_RECORD_CODEC(settings::versions::VersionsStatus::Module)
TORVANE_DECLARE_RECORD_CODEC(settings::versions::VersionsStatus::Modules)
TORVANE_DECLARE_RECORD_CODEC(settings::versions::VersionsStatus::Assigned)
TORVANE_DECLARE_RECORD_CODEC(settings::versions::VersionsStatus::Pick)
TORVANE_DECLARE_RECORD_CODEC(settings::versions::VersionsStatus::Removable)
TORVANE_DECLARE_RECORD_CODEC(settings::versions::VersionsStatus::Work)
TORVANE_DECLARE_RECORD_CODEC(settings::versions::VersionsStatus::Part)
TORVANE_DECLARE_RECORD_CODEC(settings::versions::VersionsStatus::OwnFiles)
TORVANE_DECLARE_RECORD_CODEC(settings::versions::VersionsStatus::States)
TORVANE_DECLARE_RECORD_CODEC(settings::versions::Draft)

} // namespace torvane::contracts
