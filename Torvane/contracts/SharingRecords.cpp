#include "Torvane/contracts/SharingRecords.h"

#include "Torvane/contracts/RecordCoding.h"

namespace torvane::contracts {

TORVANE_DEFINE_RECORD(ChatShare)
TORVANE_DEFINE_RECORD(ChatShareImportResult)
TORVANE_DEFINE_RECORD(ChatShareCreateParameters)
TORVANE_DEFINE_RECORD(ChatShareImportParameters)
TORVANE_DEFINE_RECORD(ArtifactPathParameters)
TORVANE_DEFINE_RECORD(ArtifactShare)
TORVANE_DEFINE_RECORD(SharesListParameters)
TORVANE_DEFINE_RECORD(ShareIDParameters)

} // namespace torvane::contracts
