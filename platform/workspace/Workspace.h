#pragma once
// Opening things for the user: URLs and files with their default handlers, a file shown in the
// file manager, and the few applications the app starts by name (the browser).
//
// On Linux the default handler is xdg-open, the file manager is asked through
// org.freedesktop.FileManager1, and an application named by its bundle identifier is a program
// found on PATH (Google Chrome: google-chrome, else Chromium). Every program runs with an
// argument list, never through a shell, so no URL or path can change what runs.

#include <QObject>
#include <memory>
#include <mutex>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::platform::windows {
class X11Desktop;
}

namespace torvane::platform::workspace {

// A failed launch, with the platform's text.
class WorkspaceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LaunchRequest {
    std::string bundleIdentifier;
    // Addresses the application opens.
    std::vector<std::string> urls{};
    std::vector<std::string> arguments{};
    // Whether the application comes to the front.
    bool activates = true;
    // A new instance even when one runs; else a running instance is brought to the front (and
    // handed the addresses).
    bool newInstance = false;

    friend bool operator==(const LaunchRequest&, const LaunchRequest&) = default;
};

class Workspace {
public:
    virtual ~Workspace() = default;

    // Opens an address with the user's default handler; true when it opened.
    virtual QCoro::Task<bool> openURL(std::string url) = 0;
    // Opens a file or folder with its default handler; true when it opened.
    virtual QCoro::Task<bool> openFile(std::string path) = 0;
    // Shows the item in the file manager; true when it showed.
    virtual QCoro::Task<bool> reveal(std::string path) = 0;
    // Shows a folder's contents in the file manager; true when it showed. By default the
    // folder's handler, which is the file manager.
    virtual QCoro::Task<bool> showFolder(std::string path) { return openFile(std::move(path)); }
    // The program of an installed application; none when it is not installed.
    virtual std::optional<std::string> applicationPath(std::string_view bundleIdentifier) const = 0;
    // Whether an instance of the application runs (one of this user's).
    virtual bool isRunning(std::string_view bundleIdentifier) const = 0;
    // Starts or shows the application; throws WorkspaceError.
    virtual QCoro::Task<void> launch(LaunchRequest request) = 0;
};

// A workspace set by a test: it records what it was asked and answers as told.
class SimulatedWorkspace final : public Workspace {
public:
    struct Call {
        std::string what; // "openURL", "openFile", "reveal", "showFolder"
        std::string target;
        friend bool operator==(const Call&, const Call&) = default;
    };

    void setOpens(bool opens);
    void setInstalled(std::string bundleIdentifier, std::optional<std::string> path);
    void setRunning(std::string bundleIdentifier, bool running);
    // The next launches fail with this text.
    void setLaunchError(std::optional<std::string> text);
    std::vector<Call> calls() const;
    std::vector<LaunchRequest> launches() const;

    QCoro::Task<bool> openURL(std::string url) override;
    QCoro::Task<bool> openFile(std::string path) override;
    QCoro::Task<bool> reveal(std::string path) override;
    QCoro::Task<bool> showFolder(std::string path) override;
    std::optional<std::string> applicationPath(std::string_view bundleIdentifier) const override;
    bool isRunning(std::string_view bundleIdentifier) const override;
    QCoro::Task<void> launch(LaunchRequest request) override;

private:
    bool record(std::string what, std::string target);

    mutable std::mutex mutex_;
    bool opens_ = true;
    std::vector<std::pair<std::string, std::optional<std::string>>> installed_;
    std::vector<std::string> running_;
    std::optional<std::string> launchError_;
    std::vector<Call> calls_;
    std::vector<LaunchRequest> launches_;
};

// The workspace of a Linux desktop.
class LinuxWorkspace final : public Workspace {
public:
    struct Options {
        // The program that opens addresses and files with their default handlers.
        std::string opener = "xdg-open";
        // Where programs are looked for (PATH when empty).
        std::optional<std::string> searchPath;
        // Shows a running application's window; none leaves showing to a new launch.
        const windows::X11Desktop* x11 = nullptr;
    };

    LinuxWorkspace();
    explicit LinuxWorkspace(Options options);

    QCoro::Task<bool> openURL(std::string url) override;
    QCoro::Task<bool> openFile(std::string path) override;
    QCoro::Task<bool> reveal(std::string path) override;
    // The file manager's ShowFolders over the session bus, else the desktop's opener.
    QCoro::Task<bool> showFolder(std::string path) override;
    std::optional<std::string> applicationPath(std::string_view bundleIdentifier) const override;
    bool isRunning(std::string_view bundleIdentifier) const override;
    QCoro::Task<void> launch(LaunchRequest request) override;

private:
    QCoro::Task<bool> fileManager(QString method, std::string path);
    QCoro::Task<bool> runOpener(std::string target);
    std::vector<int> runningProcesses(std::string_view bundleIdentifier) const;

    Options options_;
};

// The workspace for this process: the simulated one when TORVANE_DESKTOP is "simulated",
// else the Linux one (showing windows through `x11` when given).
std::unique_ptr<Workspace> makeWorkspace(const windows::X11Desktop* x11 = nullptr);

} // namespace torvane::platform::workspace
