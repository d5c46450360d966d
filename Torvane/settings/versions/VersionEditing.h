#pragma once
// The versions pane's record of unsaved edits of the running version, in normal form: a setting
// or flag whose value equals its default (the first of its `values`) is never stored, while one
// the status does not describe, or that has no default, stays. Every running worker keeps its
// key, if only with an empty map. All name lookups are exact.

#include "Torvane/contracts/VersionsRecords.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace torvane::settings::versions {

struct Editing {
    // The version the edits belong to.
    std::string of;
    WorkerMap roruz;
    WorkerMap suggestions;
    WorkerMap meetings;
    std::optional<std::string> state{};
    FlagMap flags;

    // The version's own record, in normal form against the status it belongs to.
    static Editing from(const VersionsStatus::Version& version, const VersionsStatus& status);
    // The normal form of a worker map against its module.
    static WorkerMap changes(const WorkerMap& values, const VersionsStatus::Module& module);
    // The edits as a version's body with the given description.
    Draft saved(std::string description) const;
};

// Member by member, as drafts are compared.
bool operator==(const Editing&, const Editing&);
std::size_t hashValue(const Editing& editing);

// Whether `draft` holds edits of the status's running version: false without a draft or without
// a running version, and false when the draft equals that version's own record. A draft made for
// another version counts as edited.
bool edited(const std::optional<Editing>& draft, const VersionsStatus& status);

} // namespace torvane::settings::versions

template <>
struct std::hash<torvane::settings::versions::Editing> {
    std::size_t operator()(const torvane::settings::versions::Editing& e) const {
        return torvane::settings::versions::hashValue(e);
    }
};
