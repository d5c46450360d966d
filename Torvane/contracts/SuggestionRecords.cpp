#include "Torvane/contracts/SuggestionRecords.h"

#include "Torvane/contracts/RecordCoding.h"

namespace torvane::contracts {

TORVANE_DEFINE_RECORD(SuggestionState)
TORVANE_DEFINE_RECORD(Suggestion)
TORVANE_DEFINE_RECORD(AutoRun)
TORVANE_DEFINE_RECORD(SlowSchedule)
TORVANE_DEFINE_RECORD(SuggestionReasoning)
TORVANE_DEFINE_RECORD(SuggestionPrefill)
TORVANE_DEFINE_RECORD(SuggestionsSnapshot)

} // namespace torvane::contracts
