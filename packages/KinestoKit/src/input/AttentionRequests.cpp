#include "KinestoKit/input/AttentionRequests.h"

namespace kinesto::AttentionRequests {

bool wantsAttention(ax::ProcessID pid,
                    const torvane::platform::desktopapps::AttentionRequests& requests) {
    return pid > 0 && requests.wantsAttention(pid);
}

void cancel(ax::ProcessID pid, const torvane::platform::desktopapps::AttentionRequests& requests) {
    if (pid > 0) {
        requests.cancel(pid);
    }
}

void quiet(ax::ProcessID pid, std::optional<ax::ProcessID> frontmostPID,
           const torvane::platform::desktopapps::AttentionRequests& requests) {
    if (frontmostPID == pid) {
        return;
    }
    if (wantsAttention(pid, requests)) {
        cancel(pid, requests);
    }
}

} // namespace kinesto::AttentionRequests
