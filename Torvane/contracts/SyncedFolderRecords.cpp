#include "Torvane/contracts/SyncedFolderRecords.h"

#include "Torvane/contracts/RecordCoding.h"

namespace torvane::contracts {

TORVANE_DEFINE_RECORD(SyncedFolder)
TORVANE_DEFINE_RECORD(AppFolderStatus)
TORVANE_DEFINE_RECORD(SyncedFoldersSnapshot)
TORVANE_DEFINE_RECORD(SyncedFoldersAddParameters)
TORVANE_DEFINE_RECORD(SyncedFolderParameters)
TORVANE_DEFINE_RECORD(TimeBackIdea)
TORVANE_DEFINE_RECORD(TimeBackIdeas)

} // namespace torvane::contracts
