#pragma once
// Quieting an app that asks for the user's attention after the agent worked on it in the
// background. On X11 an app asks through the urgency hint of its windows or their
// demands-attention state; withdrawing clears both. Best effort: nothing here fails.

#include "platform/desktopapps/DesktopApps.h"

#include <optional>

namespace kinesto::AttentionRequests {

namespace ax = torvane::platform::ax;

bool wantsAttention(ax::ProcessID pid,
                    const torvane::platform::desktopapps::AttentionRequests& requests);
void cancel(ax::ProcessID pid, const torvane::platform::desktopapps::AttentionRequests& requests);
// Withdraws the app's request when it has one, unless it is the frontmost app (the user is
// looking at it, so its request stands).
void quiet(ax::ProcessID pid, std::optional<ax::ProcessID> frontmostPID,
           const torvane::platform::desktopapps::AttentionRequests& requests);

} // namespace kinesto::AttentionRequests
