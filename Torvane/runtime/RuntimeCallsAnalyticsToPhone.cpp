// The calls with parameters from "analytics." to "phone.", defined beside the rest so that the
// two halves build side by side.
#include "RuntimeCallDefinition.h"
#include "RuntimeCalls.h"

namespace torvane::runtime::RuntimeCalls {

TORVANE_RUNTIME_CALLS_WITH_PARAMETERS_1(TORVANE_RUNTIME_DEFINE_CALL_1)

} // namespace torvane::runtime::RuntimeCalls
