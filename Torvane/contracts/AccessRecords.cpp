#include "Torvane/contracts/AccessRecords.h"

#include "Torvane/contracts/RecordCoding.h"

namespace torvane::contracts {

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
