#include "Torvane/contracts/ExecutionRecords.h"

#include "Torvane/contracts/RecordCoding.h"

namespace torvane::contracts {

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
