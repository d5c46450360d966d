#pragma once
// The applications of an X11 desktop: processes from the window manager's client list
// (_NET_CLIENT_LIST with _NET_WM_PID) and from the accessibility bus's registry, their facts
// from /proc, the desktop entries of the XDG data folders, the recently-used list, launches
// as detached processes, and attention requests as the urgency hint (WM_HINTS) and
// _NET_WM_STATE_DEMANDS_ATTENTION.

#include "platform/desktopapps/DesktopApps.h"

#include <memory>
#include <string>

namespace torvane::platform::desktopapps {

class LinuxDesktopApps final : public DesktopApps, public AttentionRequests {
public:
    // Connects to the display (DISPLAY when none is given); null, with the reason in
    // `error`, when it cannot. `accessibility` (may be null) names the apps on the bus.
    static std::unique_ptr<LinuxDesktopApps>
    connect(const ax::Accessibility* accessibility, const std::string& display = {},
            xdg::EnvironmentReader environment = xdg::processEnvironment(),
            std::string* error = nullptr);
    ~LinuxDesktopApps() override;

    std::vector<RunningProcess> runningProcesses() const override;
    std::optional<ProcessID> frontmostPID() const override;
    bool isRunning(ProcessID pid) const override;
    std::vector<xdg::DesktopEntry> installedApplications() const override;
    std::vector<xdg::RecentApplicationUse> recentApplicationUses() const override;
    ProcessID launch(const xdg::DesktopEntry& entry) override;
    bool hasWindow(ProcessID pid) const override;
    bool wantsAttention(ProcessID pid) const override;
    void cancel(ProcessID pid) const override;
    std::optional<RunningProcess> process(ProcessID pid) const override;
    std::optional<ProcessID> parentOf(ProcessID pid) const override;

    struct Impl;

private:
    explicit LinuxDesktopApps(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Runs a program detached from this process: in a session of its own, with standard
// streams on /dev/null, no inherited descriptors, default signal handling, in `workingDirectory`
// when given, with `extraEnvironment` ("NAME=value") in place of this process's variables of
// those names, and `pidVariable` (when given) set to the new process's own id; the new
// process's id. Throws LaunchError with the system's reason when it cannot start.
ProcessID spawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                        const std::optional<std::string>& workingDirectory,
                        const std::vector<std::string>& extraEnvironment,
                        const std::optional<std::string>& pidVariable = std::nullopt);

} // namespace torvane::platform::desktopapps
