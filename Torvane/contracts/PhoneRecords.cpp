#include "Torvane/contracts/PhoneRecords.h"

#include "Torvane/contracts/RecordCoding.h"

namespace torvane::contracts {

TORVANE_DEFINE_RECORD(PhoneSnapshot)
TORVANE_DEFINE_RECORD(PhoneConfirmParameters)

} // namespace torvane::contracts
