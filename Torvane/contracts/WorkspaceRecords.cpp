#include "Torvane/contracts/WorkspaceRecords.h"

#include "Torvane/contracts/RecordCoding.h"

namespace torvane::contracts {

std::string_view title(WorkspaceObserver observer) {
    switch (observer) {
    case WorkspaceObserver::calendar:
        return "Calendar";
    case WorkspaceObserver::drive:
        return "Drive & Docs";
    case WorkspaceObserver::gmail:
        return "Gmail";
    }
    return {};
}

TORVANE_DEFINE_RECORD(WorkspaceObserverStatus)
TORVANE_DEFINE_RECORD(WorkspaceSnapshot)
TORVANE_DEFINE_RECORD(WorkspaceConnectResult)
TORVANE_DEFINE_RECORD(WorkspaceConnectParameters)
TORVANE_DEFINE_RECORD(WorkspaceWriteGrantParameters)

} // namespace torvane::contracts
