#include "platform/desktopapps/LinuxDesktopApps.h"

#include "platform/accessibility/AXValue.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

extern char** environ;

namespace torvane::platform::desktopapps {

namespace fs = std::filesystem;

namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> reply(T* p) {
    return Reply<T>(p, &std::free);
}

// The urgency bit of WM_HINTS' flags (ICCCM: XUrgencyHint).
constexpr std::uint32_t urgencyHint = 1u << 8;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// NUL-separated fields (/proc/<pid>/cmdline and environ).
std::vector<std::string> nulFields(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\0', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Seconds since the epoch at which a process started: its start in clock ticks after boot
// (/proc/<pid>/stat, field 22) and the boot time (/proc/stat btime).
std::optional<double> startTime(ProcessID pid) {
    auto stat = readText("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')'); // the command name may hold blanks and parentheses
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 22) {
            static const double boot = [] {
                std::istringstream in(readText("/proc/stat"));
                std::string key;
                double value = 0;
                while (in >> key) {
                    if (key == "btime" && in >> value) {
                        return value;
                    }
                }
                return 0.0;
            }();
            try {
                return boot + std::stod(field) / double(::sysconf(_SC_CLK_TCK));
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

// The facts /proc gives of a process: its program, command, launching desktop entry, Flatpak id
// and start; false when the process is gone.
bool readProcessFacts(RunningProcess& p) {
    const auto pid = p.pid;
    const auto proc = fs::path("/proc") / std::to_string(pid);
    std::error_code ec;
    if (!fs::exists(proc, ec)) {
        return false; // gone meanwhile
    }
    auto exe = fs::read_symlink(proc / "exe", ec);
    if (!ec) {
        p.executablePath = exe.string();
    }
    auto command = nulFields(readText(proc / "cmdline"));
    if (!command.empty() && !command.front().empty()) {
        p.commandName = command.front();
    }
    // Only the user's own processes show their environment.
    std::optional<std::string> desktopFile, desktopFilePID;
    for (auto& variable : nulFields(readText(proc / "environ"))) {
        auto equals = variable.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        auto name = std::string_view(variable).substr(0, equals);
        auto value = variable.substr(equals + 1);
        if (name == "GIO_LAUNCHED_DESKTOP_FILE") {
            desktopFile = value;
        } else if (name == "GIO_LAUNCHED_DESKTOP_FILE_PID") {
            desktopFilePID = value;
        } else if (name == "FLATPAK_ID" && !value.empty()) {
            p.applicationID = value;
        }
    }
    if (desktopFile && desktopFilePID == std::to_string(pid)) {
        p.launchedDesktopFile = desktopFile;
    }
    p.launchDate = startTime(pid);
    return true;
}

} // namespace

struct LinuxDesktopApps::Impl {
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = XCB_NONE;
    const ax::Accessibility* accessibility = nullptr;
    xdg::EnvironmentReader environment;
    mutable std::mutex mutex;

    enum AtomName {
        clientList,
        wmPid,
        activeWindow,
        gtkApplicationID,
        windowType,
        typeNormal,
        typeDialog,
        wmState,
        demandsAttention,
        utf8String,
        atomCount
    };
    xcb_atom_t atoms[atomCount] = {};

    ~Impl() {
        if (conn) {
            xcb_disconnect(conn);
        }
    }

    bool internAtoms() {
        static const char* names[atomCount] = {"_NET_CLIENT_LIST",
                                               "_NET_WM_PID",
                                               "_NET_ACTIVE_WINDOW",
                                               "_GTK_APPLICATION_ID",
                                               "_NET_WM_WINDOW_TYPE",
                                               "_NET_WM_WINDOW_TYPE_NORMAL",
                                               "_NET_WM_WINDOW_TYPE_DIALOG",
                                               "_NET_WM_STATE",
                                               "_NET_WM_STATE_DEMANDS_ATTENTION",
                                               "UTF8_STRING"};
        xcb_intern_atom_cookie_t cookies[atomCount];
        for (int i = 0; i < atomCount; ++i) {
            cookies[i] = xcb_intern_atom(conn, 0, std::uint16_t(std::strlen(names[i])), names[i]);
        }
        bool ok = true;
        for (int i = 0; i < atomCount; ++i) {
            auto r = reply(xcb_intern_atom_reply(conn, cookies[i], nullptr));
            ok = ok && r;
            atoms[i] = r ? r->atom : XCB_NONE;
        }
        return ok;
    }

    Reply<xcb_get_property_reply_t> property(xcb_window_t w, xcb_atom_t name, xcb_atom_t type,
                                             std::uint32_t length) const {
        return reply(xcb_get_property_reply(
            conn, xcb_get_property(conn, 0, w, name, type, 0, length), nullptr));
    }

    std::vector<std::uint32_t> cardinals(const Reply<xcb_get_property_reply_t>& r) const {
        std::vector<std::uint32_t> out;
        if (r && r->format == 32) {
            auto* v = static_cast<std::uint32_t*>(xcb_get_property_value(r.get()));
            out.assign(v, v + xcb_get_property_value_length(r.get()) / 4);
        }
        return out;
    }

    // The top-level windows the window manager manages; without one, the root's mapped
    // children.
    std::vector<xcb_window_t> clients() const {
        auto list = cardinals(property(root, atoms[clientList], XCB_ATOM_WINDOW, 65536));
        if (!list.empty()) {
            return {list.begin(), list.end()};
        }
        std::vector<xcb_window_t> out;
        auto tree = reply(xcb_query_tree_reply(conn, xcb_query_tree(conn, root), nullptr));
        if (!tree) {
            return out;
        }
        auto* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            auto a = reply(xcb_get_window_attributes_reply(
                conn, xcb_get_window_attributes(conn, children[i]), nullptr));
            if (a && !a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE) {
                out.push_back(children[i]);
            }
        }
        return out;
    }

    std::optional<ProcessID> pidOf(xcb_window_t w) const {
        auto v = cardinals(property(w, atoms[wmPid], XCB_ATOM_CARDINAL, 1));
        return v.empty() ? std::nullopt : std::optional(ProcessID(v.front()));
    }

    std::optional<std::string> text(xcb_window_t w, xcb_atom_t name) const {
        auto r = property(w, name, XCB_ATOM_ANY, 1024);
        if (!r || r->format != 8 || xcb_get_property_value_length(r.get()) <= 0) {
            return std::nullopt;
        }
        return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                           std::size_t(xcb_get_property_value_length(r.get())));
    }

    std::vector<xcb_window_t> windowsOf(ProcessID pid) const {
        std::vector<xcb_window_t> out;
        for (auto w : clients()) {
            if (pidOf(w) == pid) {
                out.push_back(w);
            }
        }
        return out;
    }

    std::optional<ProcessID> activePID() const {
        auto v = cardinals(property(root, atoms[activeWindow], XCB_ATOM_WINDOW, 1));
        if (v.empty() || v.front() == XCB_NONE) {
            return std::nullopt;
        }
        return pidOf(v.front());
    }
};

LinuxDesktopApps::LinuxDesktopApps(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}

LinuxDesktopApps::~LinuxDesktopApps() = default;

std::unique_ptr<LinuxDesktopApps> LinuxDesktopApps::connect(const ax::Accessibility* accessibility,
                                                            const std::string& display,
                                                            xdg::EnvironmentReader environment,
                                                            std::string* error) {
    auto impl = std::make_unique<Impl>();
    int screenNumber = 0;
    impl->conn = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    if (!impl->conn || xcb_connection_has_error(impl->conn)) {
        if (error) {
            *error = "cannot connect to the X11 display";
        }
        return nullptr;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(impl->conn));
    for (int i = 0; i < screenNumber && it.rem; ++i) {
        xcb_screen_next(&it);
    }
    impl->root = it.data->root;
    if (!impl->internAtoms()) {
        if (error) {
            *error = "the X11 display refused the window properties' names";
        }
        return nullptr;
    }
    impl->accessibility = accessibility;
    impl->environment = std::move(environment);
    return std::unique_ptr<LinuxDesktopApps>(new LinuxDesktopApps(std::move(impl)));
}

std::vector<RunningProcess> LinuxDesktopApps::runningProcesses() const {
    std::map<ProcessID, RunningProcess> found;
    {
        std::lock_guard lock(impl_->mutex);
        auto active = impl_->activePID();
        for (auto w : impl_->clients()) {
            auto pid = impl_->pidOf(w);
            if (!pid || *pid <= 0) {
                continue;
            }
            auto& p = found[*pid];
            p.pid = *pid;
            p.isActive = active == pid;
            if (auto cls = impl_->text(w, XCB_ATOM_WM_CLASS)) {
                // Two NUL-terminated names: the instance, then the class.
                for (auto& name : nulFields(*cls)) {
                    if (!name.empty() && std::find(p.windowClasses.begin(), p.windowClasses.end(),
                                                   name) == p.windowClasses.end()) {
                        p.windowClasses.push_back(name);
                    }
                }
            }
            if (!p.applicationID) {
                p.applicationID = impl_->text(w, impl_->atoms[Impl::gtkApplicationID]);
            }
            auto types = impl_->cardinals(
                impl_->property(w, impl_->atoms[Impl::windowType], XCB_ATOM_ATOM, 32));
            bool normal =
                types.empty() || std::any_of(types.begin(), types.end(), [&](std::uint32_t t) {
                    return t == impl_->atoms[Impl::typeNormal] ||
                           t == impl_->atoms[Impl::typeDialog];
                });
            p.hasNormalWindow = p.hasNormalWindow || normal;
        }
    }
    if (auto* ax = impl_->accessibility) {
        auto apps = ax->copyAttributeValue(ax->systemWideElement(), "AXChildren");
        auto* list = apps.value ? std::get_if<ax::ElementList>(&*apps.value) : nullptr;
        for (auto& app : list ? *list : ax::ElementList{}) {
            auto pid = ax->pid(app);
            if (!pid.isOk() || *pid.value <= 0) {
                continue;
            }
            auto& p = found[*pid.value];
            p.pid = *pid.value;
            // This app answers the bus on its GUI thread: asked from there, it could not answer
            // and the call would wait out the bus's time-out. Its name comes from its entry.
            if (p.pid == ProcessID(::getpid())) {
                continue;
            }
            auto title = ax->copyAttributeValue(app, "AXTitle");
            if (auto* s = title.value ? std::get_if<std::string>(&*title.value) : nullptr;
                s && !s->empty()) {
                p.accessibleName = *s;
            }
        }
    }
    std::vector<RunningProcess> out;
    for (auto& [pid, p] : found) {
        if (readProcessFacts(p)) {
            out.push_back(std::move(p));
        }
    }
    return out;
}

std::optional<ProcessID> LinuxDesktopApps::frontmostPID() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->activePID();
}

bool LinuxDesktopApps::isRunning(ProcessID pid) const {
    // A zombie has ended: it only waits for its parent.
    auto stat = readText("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');
    return pid > 0 && close != std::string::npos && close + 2 < stat.size() &&
           stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

std::vector<xdg::DesktopEntry> LinuxDesktopApps::installedApplications() const {
    return xdg::scanApplications(xdg::applicationFolders(impl_->environment), impl_->environment);
}

std::vector<xdg::RecentApplicationUse> LinuxDesktopApps::recentApplicationUses() const {
    auto file = xdg::recentlyUsedFile(impl_->environment);
    return file ? xdg::readRecentlyUsed(*file) : std::vector<xdg::RecentApplicationUse>{};
}

ProcessID LinuxDesktopApps::launch(const xdg::DesktopEntry& entry) {
    auto arguments = xdg::execArguments(entry);
    auto program = xdg::findProgram(arguments.front(), impl_->environment);
    if (!program) {
        throw LaunchError("the program " + arguments.front() + " of the desktop entry " + entry.id +
                          " is not installed");
    }
    // As the desktop's own launchers do, so that the process can be told apart as this app.
    return spawnDetached(program->string(), arguments, entry.workingDirectory,
                         {"GIO_LAUNCHED_DESKTOP_FILE=" + entry.location.string()},
                         "GIO_LAUNCHED_DESKTOP_FILE_PID");
}

bool LinuxDesktopApps::hasWindow(ProcessID pid) const {
    std::lock_guard lock(impl_->mutex);
    return !impl_->windowsOf(pid).empty();
}

bool LinuxDesktopApps::wantsAttention(ProcessID pid) const {
    std::lock_guard lock(impl_->mutex);
    for (auto w : impl_->windowsOf(pid)) {
        auto hints = impl_->cardinals(impl_->property(w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 9));
        if (!hints.empty() && (hints[0] & urgencyHint)) {
            return true;
        }
        auto state =
            impl_->cardinals(impl_->property(w, impl_->atoms[Impl::wmState], XCB_ATOM_ATOM, 32));
        if (std::find(state.begin(), state.end(), impl_->atoms[Impl::demandsAttention]) !=
            state.end()) {
            return true;
        }
    }
    return false;
}

void LinuxDesktopApps::cancel(ProcessID pid) const {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->conn;
    for (auto w : impl_->windowsOf(pid)) {
        auto hints = impl_->cardinals(impl_->property(w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 9));
        if (!hints.empty() && (hints[0] & urgencyHint)) {
            hints[0] &= ~std::uint32_t(urgencyHint);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                                32, std::uint32_t(hints.size()), hints.data());
        }
        // The window manager owns _NET_WM_STATE: it is asked to drop the state (action 0).
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = w;
        message.type = impl_->atoms[Impl::wmState];
        message.data.data32[0] = 0;
        message.data.data32[1] = impl_->atoms[Impl::demandsAttention];
        message.data.data32[3] = 2; // a pager's request, not the app's
        xcb_send_event(c, 0, impl_->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
    xcb_flush(c);
}

ProcessID spawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                        const std::optional<std::string>& workingDirectory,
                        const std::vector<std::string>& extraEnvironment,
                        const std::optional<std::string>& pidVariable) {
    // Everything the new process needs is made before forking: between fork and exec only
    // async-signal-safe calls are allowed in a process with threads.
    std::vector<std::string> names;
    for (auto& e : extraEnvironment) {
        names.push_back(e.substr(0, e.find('=')));
    }
    if (pidVariable) {
        names.push_back(*pidVariable);
    }
    std::vector<std::string> environment;
    for (char** e = environ; e && *e; ++e) {
        std::string_view variable(*e);
        auto name = variable.substr(0, variable.find('='));
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            environment.emplace_back(variable);
        }
    }
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    constexpr std::size_t pidDigits = 20;
    std::size_t pidIndex = environment.size();
    if (pidVariable) {
        environment.push_back(*pidVariable + "=" + std::string(pidDigits, '\0'));
    }
    std::vector<char*> argv, envp;
    std::vector<std::string> args = arguments;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    for (auto& e : environment) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    char* pidDigitsStart =
        pidVariable ? environment[pidIndex].data() + pidVariable->size() + 1 : nullptr;
    const char* directory = workingDirectory ? workingDirectory->c_str() : nullptr;

    // What the two forked processes report: the new process's id, or the errno of a failure.
    struct Report {
        char kind; // 'P' the id, 'E' an error
        int value;
    };
    int pipeFDs[2];
    if (::pipe2(pipeFDs, O_CLOEXEC) != 0) {
        throw LaunchError(std::string("cannot start ") + program + ": " + std::strerror(errno));
    }
    pid_t child = ::fork();
    if (child < 0) {
        int err = errno;
        ::close(pipeFDs[0]);
        ::close(pipeFDs[1]);
        throw LaunchError(std::string("cannot start ") + program + ": " + std::strerror(err));
    }
    if (child == 0) {
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild != 0) {
            Report r = grandchild > 0 ? Report{'P', grandchild} : Report{'E', errno};
            [[maybe_unused]] auto n = ::write(pipeFDs[1], &r, sizeof r);
            ::_exit(0);
        }
        if (pidDigitsStart) {
            // The process's own id, in decimal, written into the prepared variable.
            char digits[pidDigits];
            int count = 0;
            for (unsigned long v = static_cast<unsigned long>(::getpid()); v; v /= 10) {
                digits[count++] = char('0' + v % 10);
            }
            for (int i = 0; i < count; ++i) {
                pidDigitsStart[i] = digits[count - 1 - i];
            }
        }
        int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        sigset_t all;
        ::sigemptyset(&all);
        ::sigprocmask(SIG_SETMASK, &all, nullptr);
        for (int sig = 1; sig < NSIG; ++sig) {
            ::signal(sig, SIG_DFL);
        }
        // No descriptor of this process reaches the program.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        if (directory && ::chdir(directory) != 0) {
            Report r{'E', errno};
            [[maybe_unused]] auto n = ::write(pipeFDs[1], &r, sizeof r);
            ::_exit(127);
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        Report r{'E', errno};
        [[maybe_unused]] auto n = ::write(pipeFDs[1], &r, sizeof r);
        ::_exit(127);
    }
    ::close(pipeFDs[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::optional<ProcessID> started;
    std::optional<int> failure;
    Report r{};
    ssize_t n;
    while ((n = ::read(pipeFDs[0], &r, sizeof r)) == sizeof r || (n < 0 && errno == EINTR)) {
        if (n < 0) {
            continue;
        }
        if (r.kind == 'P') {
            started = r.value;
        } else {
            failure = r.value;
        }
    }
    ::close(pipeFDs[0]);
    if (failure || !started) {
        throw LaunchError("cannot start " + program + ": " +
                          std::strerror(failure.value_or(ECHILD)));
    }
    return *started;
}

} // namespace torvane::platform::desktopapps

namespace torvane::platform::desktopapps {

std::optional<RunningProcess> LinuxDesktopApps::process(ProcessID pid) const {
    if (pid <= 0) {
        return std::nullopt;
    }
    RunningProcess p;
    p.pid = pid;
    {
        std::lock_guard lock(impl_->mutex);
        for (auto w : impl_->windowsOf(pid)) {
            if (auto cls = impl_->text(w, XCB_ATOM_WM_CLASS)) {
                for (auto& name : nulFields(*cls)) {
                    if (!name.empty() && std::find(p.windowClasses.begin(), p.windowClasses.end(),
                                                   name) == p.windowClasses.end()) {
                        p.windowClasses.push_back(name);
                    }
                }
            }
            if (!p.applicationID) {
                p.applicationID = impl_->text(w, impl_->atoms[Impl::gtkApplicationID]);
            }
            p.hasNormalWindow = true;
        }
    }
    if (!readProcessFacts(p)) {
        return std::nullopt;
    }
    return p;
}

std::optional<ProcessID> LinuxDesktopApps::parentOf(ProcessID pid) const {
    auto stat = readText("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    char state = 0;
    int parent = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2 || parent <= 0) {
        return std::nullopt;
    }
    return ProcessID(parent);
}

} // namespace torvane::platform::desktopapps
