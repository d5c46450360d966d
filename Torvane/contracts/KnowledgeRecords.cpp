#include "Torvane/contracts/KnowledgeRecords.h"

#include "Torvane/contracts/RecordCoding.h"

namespace torvane::contracts {

TORVANE_DEFINE_RECORD(RoruzStatus)
TORVANE_DEFINE_RECORD(RoruzTreeNode)
TORVANE_DEFINE_RECORD(RoruzSnapshot)
TORVANE_DEFINE_RECORD(RoruzPageParameters)
TORVANE_DEFINE_RECORD(RoruzPage)

} // namespace torvane::contracts
