#include "Torvane/contracts/RuntimeSessionRecords.h"

#include "Torvane/contracts/RecordCoding.h"

namespace torvane::contracts {

TORVANE_DEFINE_RECORD(DeviceIdentity)
TORVANE_DEFINE_RECORD(RuntimeConfiguration)
TORVANE_DEFINE_RECORD(RuntimeSessionParameters)

} // namespace torvane::contracts
