#include "platform/apps/DesktopRunningApplications.h"

#include "platform/windows/X11Desktop.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <set>
#include <unistd.h>

namespace torvane::platform::apps {

namespace {

std::optional<std::string> processName(ProcessID pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (!std::getline(in, name) || name.empty()) {
        return std::nullopt;
    }
    return name;
}

} // namespace

bool processExists(ProcessID pid) {
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

DesktopRunningApplications::DesktopRunningApplications(const windows::X11Desktop& x11,
                                                       const ax::Accessibility* accessibility)
    : x11_(x11)
    , accessibility_(accessibility) {}

std::optional<std::string> DesktopRunningApplications::identifierOf(ProcessID pid) const {
    auto list = x11_.windowList(windows::allWindows, 0);
    for (auto& w : list.value_or(std::vector<windows::WindowInfo>{})) {
        if (w.ownerPID == pid && w.number) {
            if (auto cls = x11_.windowClass(*w.number)) {
                return cls;
            }
        }
    }
    return std::nullopt;
}

RunningApp DesktopRunningApplications::describe(ProcessID pid,
                                                std::optional<std::string> identifier) const {
    RunningApp app;
    app.pid = pid;
    app.bundleIdentifier = std::move(identifier);
    if (accessibility_) {
        auto title =
            accessibility_->copyAttributeValue(accessibility_->applicationElement(pid), "AXTitle");
        if (auto* s = title.value ? std::get_if<std::string>(&*title.value) : nullptr;
            s && !s->empty()) {
            app.localizedName = *s;
        }
    }
    if (!app.localizedName) {
        app.localizedName = app.bundleIdentifier ? app.bundleIdentifier : processName(pid);
    }
    return app;
}

std::optional<RunningApp> DesktopRunningApplications::frontmost() const {
    auto pid = x11_.activeWindowPID();
    return pid ? application(*pid) : std::nullopt;
}

std::optional<RunningApp> DesktopRunningApplications::application(ProcessID pid) const {
    if (!processExists(pid)) {
        return std::nullopt;
    }
    return describe(pid, identifierOf(pid));
}

std::vector<RunningApp>
DesktopRunningApplications::applications(std::string_view bundleIdentifier) const {
    std::set<ProcessID> matching;
    auto list = x11_.windowList(windows::allWindows, 0);
    for (auto& w : list.value_or(std::vector<windows::WindowInfo>{})) {
        if (!w.ownerPID || !w.number || matching.count(*w.ownerPID)) {
            continue;
        }
        if (x11_.windowClass(*w.number) == bundleIdentifier) {
            matching.insert(*w.ownerPID);
        }
    }
    std::vector<RunningApp> out;
    for (auto pid : matching) { // a set: lowest process id first
        if (processExists(pid)) {
            out.push_back(describe(pid, std::string(bundleIdentifier)));
        }
    }
    return out;
}

RunningApp DesktopRunningApplications::current() const {
    const auto pid = ProcessID(::getpid());
    return describe(pid, identifierOf(pid));
}

} // namespace torvane::platform::apps
