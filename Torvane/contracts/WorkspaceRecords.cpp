#include "Torvane/contracts/WorkspaceRecords.h"

#include "Torvane/contracts/RecordCoding.h"

namespace torvane::contracts {

TORVANE_DEFINE_RECORD(WorkspaceObserverStatus)
TORVANE_DEFINE_RECORD(WorkspaceSnapshot)
TORVANE_DEFINE_RECORD(WorkspaceConnectResult)
TORVANE_DEFINE_RECORD(WorkspaceConnectParameters)
TORVANE_DEFINE_RECORD(WorkspaceWriteGrantParameters)

} // namespace torvane::contracts
