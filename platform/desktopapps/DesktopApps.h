#pragma once
// The applications of the user's desktop as the computer-use toolkit sees them: the
// processes that show windows or joined the accessibility bus, the installed desktop
// entries, the recently-used list, launching an entry in the background, and an app's
// requests for the user's attention.
//
// A backend reports plain facts; which desktop entry a process runs, how apps are named,
// listed and matched is the toolkit's own logic.

#include "platform/accessibility/Accessibility.h"
#include "platform/xdg/DesktopEntry.h"
#include "platform/xdg/RecentlyUsed.h"

#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvane::platform::desktopapps {

using ax::ProcessID;

// A launch that did not start, with the system's reason.
class LaunchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One process of the desktop that has top-level windows or an accessibility tree.
struct RunningProcess {
    ProcessID pid = 0;
    // The name the app gives itself on the accessibility bus.
    std::optional<std::string> accessibleName;
    // The program it runs (/proc/<pid>/exe) and the first word of its command line.
    std::optional<std::string> executablePath;
    std::optional<std::string> commandName;
    // The desktop file it was launched from, when the launcher said so for this very
    // process (GIO_LAUNCHED_DESKTOP_FILE with GIO_LAUNCHED_DESKTOP_FILE_PID).
    std::optional<std::string> launchedDesktopFile;
    // The application id it announces (a Flatpak app's id, GTK's application id).
    std::optional<std::string> applicationID;
    // The instance and class names of its windows (WM_CLASS).
    std::vector<std::string> windowClasses;
    // It has an ordinary top-level window (not a dock, desktop or other helper window).
    bool hasNormalWindow = false;
    // It owns the active window.
    bool isActive = false;
    // Seconds since the Unix epoch.
    std::optional<double> launchDate;

    friend bool operator==(const RunningProcess&, const RunningProcess&) = default;
};

class DesktopApps {
public:
    virtual ~DesktopApps() = default;

    // By process id, lowest first.
    virtual std::vector<RunningProcess> runningProcesses() const = 0;
    virtual std::optional<ProcessID> frontmostPID() const = 0;
    // Whether the process still runs.
    virtual bool isRunning(ProcessID pid) const = 0;
    // The application entries, in the desktop's search order.
    virtual std::vector<xdg::DesktopEntry> installedApplications() const = 0;
    virtual std::vector<xdg::RecentApplicationUse> recentApplicationUses() const = 0;
    // Runs the entry's command in the background, as an argument list, detached from this
    // process (no shared terminal or standard streams); the new process's id. Throws
    // LaunchError, or xdg::DesktopEntryError for a command that cannot be read.
    virtual ProcessID launch(const xdg::DesktopEntry& entry) = 0;
    // Whether the process shows a top-level window.
    virtual bool hasWindow(ProcessID pid) const = 0;
    // The facts of any running process, with or without windows (a program that only plays
    // sound, an app's helper process); none when it does not run. By default the running
    // processes' entry.
    virtual std::optional<RunningProcess> process(ProcessID pid) const;
    // The process that started it; none when unknown.
    virtual std::optional<ProcessID> parentOf(ProcessID pid) const { return std::nullopt; }
};

// An app's requests for the user's attention: the urgency hint and the
// demands-attention state of its windows. Both never fail.
class AttentionRequests {
public:
    virtual ~AttentionRequests() = default;
    virtual bool wantsAttention(ProcessID pid) const = 0;
    virtual void cancel(ProcessID pid) const = 0;
};

// Facts set by a test; launches are recorded and start what the test says.
class SimulatedDesktopApps final : public DesktopApps, public AttentionRequests {
public:
    void setProcesses(std::vector<RunningProcess> processes);
    void setFrontmost(std::optional<ProcessID> pid);
    void setInstalled(std::vector<xdg::DesktopEntry> entries);
    void setRecent(std::vector<xdg::RecentApplicationUse> uses);
    // What the next launch of an entry does: starts this process (shown after `checks`
    // further calls of runningProcesses), or fails with the text.
    struct LaunchOutcome {
        std::optional<RunningProcess> process;
        int checks = 0;
        bool showsWindow = true;
        std::optional<std::string> error;
    };
    void setLaunchOutcome(const std::string& entryID, LaunchOutcome outcome);
    std::vector<std::string> launched() const;
    void setWindows(ProcessID pid, bool shown);
    void setWantsAttention(ProcessID pid, bool wants);
    std::vector<ProcessID> cancelled() const;
    // Processes without windows (process() answers them too) and who started whom.
    void setBackgroundProcesses(std::vector<RunningProcess> processes);
    void setParent(ProcessID pid, ProcessID parent);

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

private:
    struct Pending {
        RunningProcess process;
        int checksLeft = 0;
    };
    mutable std::mutex mutex_;
    std::vector<RunningProcess> processes_;
    mutable std::vector<Pending> pending_;
    std::optional<ProcessID> frontmost_;
    std::vector<xdg::DesktopEntry> installed_;
    std::vector<xdg::RecentApplicationUse> recent_;
    std::vector<std::pair<std::string, LaunchOutcome>> outcomes_;
    std::vector<std::string> launched_;
    std::vector<ProcessID> windows_;
    mutable std::vector<ProcessID> attention_;
    mutable std::vector<ProcessID> cancelled_;
    std::vector<RunningProcess> background_;
    std::vector<std::pair<ProcessID, ProcessID>> parents_;
};

} // namespace torvane::platform::desktopapps
