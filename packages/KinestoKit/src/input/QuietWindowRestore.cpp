#include "KinestoKit/input/QuietWindowRestore.h"

#include "KinestoKit/input/LaunchFocusGuard.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "KinestoKit/support/TimingLog.h"

#include <algorithm>

namespace kinesto {

ax::Point quietRestorePosition(ax::Size windowSize, const ax::Rect& userFrame) {
    return {userFrame.x + std::max(0.0, (userFrame.width - windowSize.width) * 0.5),
            userFrame.y + std::max(0.0, (userFrame.height - windowSize.height) * 0.5)};
}

namespace QuietWindowRestore {

void restore(std::uint32_t windowID, const RunningAppDescriptor& app,
             const InputServices& services) {
    auto& clock = *services.clock;
    struct Line {
        double start;
        torvane::platform::Clock& clock;
        ~Line() { TimingLog::log("quiet_restore.restore", start, clock); }
    } line{clock.now(), clock};
    auto& desktop = services.input();

    std::optional<ax::ProcessID> userPID;
    std::optional<std::uint32_t> userWindow;
    auto front = services.apps ? services.apps->frontmostPID() : std::nullopt;
    if (front && *front != app.pid) {
        LaunchFocusGuard::protect(app.pid, *front, services);
        userPID = front;
        if (auto active = desktop.activeWindow(); active && desktop.windowOwner(*active) == front) {
            userWindow = active;
        }
        auto userFrame = userWindow ? desktop.windowFrame(*userWindow) : std::nullopt;
        auto targetFrame = desktop.windowFrame(windowID);
        if (userFrame && targetFrame) {
            desktop.moveWindow(
                windowID,
                quietRestorePosition({targetFrame->width, targetFrame->height}, *userFrame));
        }
    }
    if (auto error = desktop.setMinimized(windowID, false)) {
        throw ComputerUseError::stateUnavailable("could not restore the minimized window (" +
                                                 error->reason + ")");
    }
    // A bounded watch: the user's window stays on top while the restored one settles.
    const double restored = clock.now();
    while (clock.now() - restored < raiseDuration) {
        if (userWindow && services.apps && services.apps->frontmostPID() == userPID &&
            desktop.activeWindow() == userWindow) {
            desktop.activate(*userWindow);
        }
        clock.sleep(raiseInterval);
    }
}

} // namespace QuietWindowRestore

} // namespace kinesto
