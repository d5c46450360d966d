#pragma once
// Whether the access an operation point needs is required and granted.

#include "Torvane/contracts/ExecutionRecords.h"
#include "Torvane/contracts/JsonCoding.h"
#include "Torvane/contracts/WorkspaceRecords.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::contracts {

// The outside permission behind an operation point's access.
enum class OperationPointAccessSnapshotKind { browser, fullDiskAccess, google, none };
template <>
struct EnumTable<OperationPointAccessSnapshotKind> {
    static constexpr std::string_view name = "OperationPointAccessSnapshotKind";
    static constexpr EnumEntry<OperationPointAccessSnapshotKind> entries[] = {
        {OperationPointAccessSnapshotKind::browser, "browser"},
        {OperationPointAccessSnapshotKind::fullDiskAccess, "fullDiskAccess"},
        {OperationPointAccessSnapshotKind::google, "google"},
        {OperationPointAccessSnapshotKind::none, "none"},
    };
};

// Parameters of "operationPointAccess.snapshot" and "operationPointAccess.request".
struct OperationPointParameters {
    OperationPoint operationPoint{};

    friend bool operator==(const OperationPointParameters&, const OperationPointParameters&);
};
TORVANE_DESCRIBE_RECORD(OperationPointParameters, (operationPoint))

// The access state of one operation point: result of "operationPointAccess.snapshot" and
// "operationPointAccess.request".
struct OperationPointAccessSnapshot {
    bool granted = false;
    OperationPointAccessSnapshotKind kind{};
    OperationPoint operationPoint{};
    // Travels under the key "required"
    bool operationPointAccessSnapshotRequired = false;

    // Whether the operation point needs access at all (the "required" flag).
    bool requiresAccess() const { return operationPointAccessSnapshotRequired; }
    // Only access that is required and not granted calls for an access action.
    bool needsAccessAction() const { return operationPointAccessSnapshotRequired && !granted; }

    friend bool operator==(const OperationPointAccessSnapshot&,
                           const OperationPointAccessSnapshot&);
};
TORVANE_DESCRIBE_RECORD(OperationPointAccessSnapshot,
                        (granted, kind, operationPoint, operationPointAccessSnapshotRequired))
// The required flag travels under a key of its own, the one key of the contract that differs
// from its member's name.
template <>
struct RecordKeys<OperationPointAccessSnapshot> {
    static constexpr std::string_view key(std::string_view member) {
        return member == "operationPointAccessSnapshotRequired" ? "required" : member;
    }
};

// The Workspace write grant that access of kind "google" rests on for an operation point: gmail
// for Gmail, calendar for Google Calendar, drive_suite for Docs, Drive, Sheets and Slides; none
// for any other operation point.
std::optional<WorkspaceWriteGrant> requiredWriteGrant(OperationPoint operationPoint);

} // namespace torvane::contracts
