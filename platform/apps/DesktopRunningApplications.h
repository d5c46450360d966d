#pragma once
// The running apps of an X11 desktop: processes from /proc, identifiers from their windows'
// classes, names from the accessibility bus.

#include "platform/apps/RunningApplications.h"

namespace torvane::platform::windows {
class X11Desktop;
}

namespace torvane::platform::apps {

class DesktopRunningApplications final : public RunningApplications {
public:
    // `accessibility` may be null (no accessibility bus): names then come from the windows.
    DesktopRunningApplications(const windows::X11Desktop& x11,
                               const ax::Accessibility* accessibility);

    std::optional<RunningApp> frontmost() const override;
    std::optional<RunningApp> application(ProcessID pid) const override;
    std::vector<RunningApp> applications(std::string_view bundleIdentifier) const override;
    RunningApp current() const override;

private:
    RunningApp describe(ProcessID pid, std::optional<std::string> identifier) const;
    std::optional<std::string> identifierOf(ProcessID pid) const;

    const windows::X11Desktop& x11_;
    const ax::Accessibility* accessibility_;
};

// Whether a process with this id runs (one of another user's included).
bool processExists(ProcessID pid);

} // namespace torvane::platform::apps
