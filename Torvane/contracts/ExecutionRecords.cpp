#include "Torvane/contracts/ExecutionRecords.h"

#include "Torvane/contracts/RecordCoding.h"

namespace torvane::contracts {

std::string_view displayName(OperationPoint operationPoint) {
    switch (operationPoint) {
    case OperationPoint::browserUse:
        return "Browser";
    case OperationPoint::computerUse:
        return "Computer";
    case OperationPoint::gmail:
        return "Gmail";
    case OperationPoint::googleCalendar:
        return "Google Calendar";
    case OperationPoint::googleDocs:
        return "Google Docs";
    case OperationPoint::googleDrive:
        return "Google Drive";
    case OperationPoint::googleSheets:
        return "Google Sheets";
    case OperationPoint::googleSlides:
        return "Google Slides";
    case OperationPoint::localFilesystem:
        return "Local Files";
    case OperationPoint::note:
        return "Note";
    case OperationPoint::torvane:
        return "In-app";
    }
    return {};
}

TORVANE_DEFINE_RECORD(ExecutionResult)
TORVANE_DEFINE_RECORD(Execution)
TORVANE_DEFINE_RECORD(ExecutionsSnapshot)
TORVANE_DEFINE_RECORD(ExecuteParameters)
TORVANE_DEFINE_RECORD(ExecuteResult)
TORVANE_DEFINE_RECORD(ExecutionFeedbackParameters)
TORVANE_DEFINE_RECORD(ExecutionInputAnswerParameters)
TORVANE_DEFINE_RECORD(FastStateEntry)

const std::string& Execution::title() const {
    if (status == ExecutionStatus::succeeded && result && result->label) {
        return *result->label;
    }
    return suggestionTitle;
}

} // namespace torvane::contracts
