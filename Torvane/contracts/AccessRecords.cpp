#include "Torvane/contracts/AccessRecords.h"

#include "Torvane/contracts/RecordCoding.h"

namespace torvane::contracts {

// The required flag travels under a key of its own, the one key of the contract that differs
// from its member's name.
template <>
struct RecordKeys<OperationPointAccessSnapshot> {
    static constexpr std::string_view key(std::string_view member) {
        return member == "operationPointAccessSnapshotRequired" ? "required" : member;
    }
};

TORVANE_DEFINE_RECORD(OperationPointParameters)
TORVANE_DEFINE_RECORD(OperationPointAccessSnapshot)

std::optional<WorkspaceWriteGrant> requiredWriteGrant(OperationPoint operationPoint) {
    switch (operationPoint) {
    case OperationPoint::gmail:
        return WorkspaceWriteGrant::gmail;
    case OperationPoint::googleCalendar:
        return WorkspaceWriteGrant::calendar;
    case OperationPoint::googleDocs:
    case OperationPoint::googleDrive:
    case OperationPoint::googleSheets:
    case OperationPoint::googleSlides:
        return WorkspaceWriteGrant::driveSuite;
    default:
        return std::nullopt;
    }
}

} // namespace torvane::contracts
