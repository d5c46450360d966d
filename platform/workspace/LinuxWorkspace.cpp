#include "platform/windows/X11Desktop.h"
#include "platform/workspace/Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorosignal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane::platform::workspace {

namespace {

namespace fs = std::filesystem;

// The applications the app starts by bundle identifier: the programs that run them, in the
// order they are looked for, and the names their processes go by.
struct KnownApplication {
    std::string_view bundleIdentifier;
    std::vector<std::string_view> programs;
    std::vector<std::string_view> processNames;
};

const std::vector<KnownApplication>& knownApplications() {
    static const std::vector<KnownApplication> apps = {
        {"com.google.Chrome",
         {"google-chrome", "google-chrome-stable", "chromium", "chromium-browser"},
         {"chrome", "chromium"}},
    };
    return apps;
}

const KnownApplication* known(std::string_view bundleIdentifier) {
    for (auto& a : knownApplications()) {
        if (a.bundleIdentifier == bundleIdentifier) {
            return &a;
        }
    }
    return nullptr;
}

bool isExecutableFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// How long the opener may take to hand the target over before it is left to finish alone.
constexpr int openerWaitMs = 20000;

} // namespace

LinuxWorkspace::LinuxWorkspace()
    : LinuxWorkspace(Options{}) {}

LinuxWorkspace::LinuxWorkspace(Options options)
    : options_(std::move(options)) {}

QCoro::Task<bool> LinuxWorkspace::runOpener(std::string target) {
    auto process = std::make_unique<QProcess>();
    process->setProgram(QString::fromStdString(options_.opener));
    process->setArguments({QString::fromStdString(target)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
    // Only until the program runs or could not be run: a matter of milliseconds.
    if (!process->waitForStarted(openerWaitMs)) {
        co_return false;
    }
    // Its end is told through the event loop, so it cannot slip by before the wait begins.
    auto finished =
        qCoro(process.get(), &QProcess::finished, std::chrono::milliseconds(openerWaitMs));
    if (!co_await finished) {
        // Still handing over: it goes on alone and frees itself when it ends.
        auto* running = process.release();
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
        co_return true;
    }
    co_return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

QCoro::Task<bool> LinuxWorkspace::openURL(std::string url) {
    auto opened = runOpener(std::move(url));
    co_return co_await opened;
}

QCoro::Task<bool> LinuxWorkspace::openFile(std::string path) {
    auto opened = runOpener(std::move(path));
    co_return co_await opened;
}

QCoro::Task<bool> LinuxWorkspace::fileManager(QString method, std::string path) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        co_return false;
    }
    auto call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                       QStringLiteral("org.freedesktop.FileManager1"), method);
    call << QStringList{QUrl::fromLocalFile(QString::fromStdString(path)).toString()} << QString();
    QDBusPendingCall pending = bus.asyncCall(call, openerWaitMs);
    auto finished = qCoro(pending).waitForFinished();
    auto reply = co_await finished;
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

QCoro::Task<bool> LinuxWorkspace::reveal(std::string path) {
    // Only an item that is there, named in full: the path may come from the runtime host.
    std::error_code ec;
    if (path.empty() || path.front() != '/' || !fs::exists(fs::symlink_status(path, ec))) {
        co_return false;
    }
    auto shown = fileManager(QStringLiteral("ShowItems"), path);
    if (co_await shown) {
        co_return true;
    }
    // No file manager on the bus: the folder that holds the item, as it really is, when it is a
    // folder the user may look into (the opener would start whatever handles anything else).
    const fs::path folder = fs::canonical(fs::path(path).parent_path(), ec);
    struct stat info {};
    if (ec || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        ::access(folder.c_str(), R_OK | X_OK) != 0) {
        co_return false;
    }
    auto opened = runOpener(folder.string());
    co_return co_await opened;
}

QCoro::Task<bool> LinuxWorkspace::showFolder(std::string path) {
    auto shown = fileManager(QStringLiteral("ShowFolders"), path);
    if (co_await shown) {
        co_return true;
    }
    auto opened = runOpener(std::move(path));
    co_return co_await opened;
}

std::optional<std::string>
LinuxWorkspace::applicationPath(std::string_view bundleIdentifier) const {
    const auto* app = known(bundleIdentifier);
    if (!app) {
        return std::nullopt;
    }
    std::string search = options_.searchPath.value_or("");
    if (!options_.searchPath) {
        const char* env = std::getenv("PATH");
        search = env ? env : "/usr/local/bin:/usr/bin:/bin";
    }
    for (auto program : app->programs) {
        std::size_t start = 0;
        while (start <= search.size()) {
            auto end = search.find(':', start);
            auto folder = search.substr(start, end == std::string::npos ? end : end - start);
            if (!folder.empty()) {
                fs::path candidate = fs::path(folder) / program;
                if (isExecutableFile(candidate)) {
                    return candidate.string();
                }
            }
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
    }
    return std::nullopt;
}

std::vector<int> LinuxWorkspace::runningProcesses(std::string_view bundleIdentifier) const {
    std::vector<int> out;
    const auto* app = known(bundleIdentifier);
    if (!app) {
        return out;
    }
    DIR* proc = ::opendir("/proc");
    if (!proc) {
        return out;
    }
    const uid_t me = ::getuid();
    while (auto* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.empty() || !std::all_of(name.begin(), name.end(),
                                         [](unsigned char c) { return std::isdigit(c); })) {
            continue;
        }
        struct stat info {};
        if (::stat(("/proc/" + name).c_str(), &info) != 0 || info.st_uid != me) {
            continue;
        }
        std::ifstream comm("/proc/" + name + "/comm");
        std::string command;
        std::getline(comm, command);
        if (std::find(app->processNames.begin(), app->processNames.end(), command) !=
            app->processNames.end()) {
            out.push_back(std::stoi(name));
        }
    }
    ::closedir(proc);
    return out;
}

bool LinuxWorkspace::isRunning(std::string_view bundleIdentifier) const {
    return !runningProcesses(bundleIdentifier).empty();
}

QCoro::Task<void> LinuxWorkspace::launch(LaunchRequest request) {
    auto program = applicationPath(request.bundleIdentifier);
    if (!program) {
        throw WorkspaceError("Linux could not find " + request.bundleIdentifier + ".");
    }
    // A running instance is shown: its newest window comes to the front.
    if (!request.newInstance && request.urls.empty() && options_.x11) {
        const auto pids = runningProcesses(request.bundleIdentifier);
        auto list = options_.x11->windowList(windows::allWindows, 0);
        for (auto& w : list.value_or(std::vector<windows::WindowInfo>{})) {
            if (w.number && w.ownerPID &&
                std::find(pids.begin(), pids.end(), *w.ownerPID) != pids.end() &&
                options_.x11->activate(*w.number)) {
                co_return;
            }
        }
    }
    QStringList arguments;
    for (auto& a : request.arguments) {
        arguments << QString::fromStdString(a);
    }
    for (auto& u : request.urls) {
        arguments << QString::fromStdString(u);
    }
    // The browser decides itself whether a running instance takes the request.
    if (!QProcess::startDetached(QString::fromStdString(*program), arguments)) {
        throw WorkspaceError("Linux could not start " + *program + ".");
    }
    co_return;
}

std::unique_ptr<Workspace> makeWorkspace(const windows::X11Desktop* x11) {
    if (qEnvironmentVariable("TORVANE_DESKTOP") == QLatin1String("simulated")) {
        return std::make_unique<SimulatedWorkspace>();
    }
    LinuxWorkspace::Options options;
    options.x11 = x11;
    return std::make_unique<LinuxWorkspace>(options);
}

} // namespace torvane::platform::workspace
