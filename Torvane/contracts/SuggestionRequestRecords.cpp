#include "Torvane/contracts/SuggestionRequestRecords.h"

#include "Torvane/contracts/RecordCoding.h"

namespace torvane::contracts {

TORVANE_DEFINE_RECORD(SuggestionCloseParameters)
TORVANE_DEFINE_RECORD(SuggestionFeedbackInput)
TORVANE_DEFINE_RECORD(SuggestionOnboardingParameters)
TORVANE_DEFINE_RECORD(SuggestionShowOnPhoneParameters)
TORVANE_DEFINE_RECORD(SuggestionPlantParameters)

} // namespace torvane::contracts
