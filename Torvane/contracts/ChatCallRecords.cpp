#include "Torvane/contracts/ChatCallRecords.h"

#include "Torvane/contracts/RecordCoding.h"

namespace torvane::contracts {

TORVANE_DEFINE_RECORD(ChatSendParameters)
TORVANE_DEFINE_RECORD(ChatEditMessageParameters)
TORVANE_DEFINE_RECORD(ChatSendResult)
TORVANE_DEFINE_RECORD(ChatMarkReadParameters)
TORVANE_DEFINE_RECORD(ChatSaveParameters)
TORVANE_DEFINE_RECORD(ChatHideParameters)
TORVANE_DEFINE_RECORD(ChatIDParameters)
TORVANE_DEFINE_RECORD(ChatMessageParameters)
TORVANE_DEFINE_RECORD(ChatActivityParameters)
TORVANE_DEFINE_RECORD(ChatStopResult)
TORVANE_DEFINE_RECORD(SearchParameters)
TORVANE_DEFINE_RECORD(URLParameters)
TORVANE_DEFINE_RECORD(AppFolderAddParameters)
TORVANE_DEFINE_RECORD(AppFolderAddResult)

} // namespace torvane::contracts
