#pragma once
// The running apps as the capture sees them: a process, the name the user knows the app by and
// the identifier that names the app whatever runs it.
//
// On Linux an app's identifier is the class of its X11 windows (WM_CLASS, the name desktop
// entries match with StartupWMClass), and its name is the one it gives on the accessibility bus,
// else that class, else the process's own name. An app without windows has no identifier.

#include "platform/accessibility/Accessibility.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::platform::apps {

using ax::ProcessID;

struct RunningApp {
    ProcessID pid = 0;
    std::optional<std::string> localizedName;
    std::optional<std::string> bundleIdentifier;

    friend bool operator==(const RunningApp&, const RunningApp&) = default;
};

class RunningApplications {
public:
    virtual ~RunningApplications() = default;

    // The app whose window is active; none when no app is in front.
    virtual std::optional<RunningApp> frontmost() const = 0;
    // The app of a running process; none when no such process runs.
    virtual std::optional<RunningApp> application(ProcessID pid) const = 0;
    // The running apps with exactly this identifier, lowest process id first.
    virtual std::vector<RunningApp> applications(std::string_view bundleIdentifier) const = 0;
    // This process.
    virtual RunningApp current() const = 0;
};

// Apps set by a test.
class SimulatedRunningApplications final : public RunningApplications {
public:
    SimulatedRunningApplications();

    void setApplications(std::vector<RunningApp> apps);
    void setFrontmost(std::optional<ProcessID> pid);
    void setCurrent(RunningApp app);

    std::optional<RunningApp> frontmost() const override;
    std::optional<RunningApp> application(ProcessID pid) const override;
    std::vector<RunningApp> applications(std::string_view bundleIdentifier) const override;
    RunningApp current() const override;

private:
    mutable std::mutex mutex_;
    std::vector<RunningApp> apps_;
    std::optional<ProcessID> frontmost_;
    RunningApp current_;
};

} // namespace torvane::platform::apps
