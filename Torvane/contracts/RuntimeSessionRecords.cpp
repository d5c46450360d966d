#include "Torvane/contracts/RuntimeSessionRecords.h"

#include "Torvane/contracts/RecordCoding.h"

namespace torvane::contracts {

TORVANE_DEFINE_RECORD(DeviceIdentity)

} // namespace torvane::contracts
