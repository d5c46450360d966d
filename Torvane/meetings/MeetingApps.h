#pragma once
// The apps behind a call, as the meetings name them: one identifier an app (its desktop-entry
// id in lower case, as capture names apps), for the sound server's clients, the browsers'
// windows and the call's processes.
//
// A client's process is taken when it runs the program the client names (a sandboxed client
// gives a process id of its own namespace, which then names some other process or none); a
// helper process whose parent runs the same program (a browser's audio service) is its
// parent's app. Otherwise the client is named by the id its sandbox's portal gives, else by the
// id it gives itself.
//
// What the user excluded from capture is never read: no window title of an excluded browser,
// no process of an excluded call app. Any thread; the names are kept per process.

#include "platform/audio/SoundServer.h"
#include "platform/desktopapps/DesktopApps.h"
#include "platform/windows/WindowServer.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace torvane::meetings {

class MeetingApps {
public:
    struct Services {
        const platform::desktopapps::DesktopApps* apps = nullptr;
        const platform::windows::WindowServer* windows = nullptr;
        std::int32_t ownPID = 0;
        // The privacy exclusions' one question.
        std::function<bool(const std::string& identifier)> excluded;
    };
    // How long the installed desktop entries are kept before they are read again.
    static constexpr std::chrono::seconds entriesLife{30};

    explicit MeetingApps(Services services);

    // The identifier of the app that runs `pid`; none when no app is known for it.
    std::optional<std::string> identifierOf(std::int32_t pid);
    // The identifier of a sound server's client; empty when it names no app.
    std::string identifierOf(const platform::audio::ClientFacts& facts);
    // The titles of the browsers' windows (ordinary windows with a name, in the window list's
    // order), leaving out excluded browsers.
    std::vector<std::string> browserWindowTitles();
    // The running apps' processes whose identifier is the same app as a caller's, leaving out
    // excluded apps; each once. It reads every process: never on the GUI thread.
    std::vector<std::int32_t> pids(const std::vector<std::string>& callers);

private:
    std::optional<std::string> identifierOf(const platform::desktopapps::RunningProcess& facts);
    std::optional<std::string> nameProcess(std::int32_t pid);
    std::vector<platform::xdg::DesktopEntry> entries();

    Services services_;
    std::mutex mutex_;
    struct Known {
        std::optional<double> started;
        std::optional<std::string> identifier;
    };
    std::map<std::int32_t, Known> known_;
    std::vector<platform::xdg::DesktopEntry> entries_;
    std::optional<std::chrono::steady_clock::time_point> entriesRead_;
};

// Opens the desktop's sound settings, where a microphone is chosen or switched on: the first
// installed of GNOME's sound panel, KDE's audio settings and the PulseAudio volume control.
// False when the desktop has none or it did not start.
bool openSoundSettings(platform::desktopapps::DesktopApps& apps);

} // namespace torvane::meetings
