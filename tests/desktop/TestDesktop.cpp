// torvane-test-desktop: runs one command on a private desktop and tears the desktop down
// afterwards, whatever the command did.
//
//   torvane-test-desktop [--] COMMAND [ARGS...]
//
// The desktop is a private Xvfb display, a private session bus, the accessibility bus with
// its registry, and a window manager that keeps the window manager hints (jwm), started in
// that order, each ready before the next starts, so that an app the command starts registers
// on the accessibility bus and shows in the window list. Every service runs as a direct child
// of this program (none forks into the background), and this program adopts whatever they
// leave behind, so that every process of the desktop is reaped here: process 1 of the test
// machines reaps no orphans.
//
// A private sound server runs on the desktop's runtime folder, so that apps started there find
// it as their session's own: PulseAudio by default, or PipeWire with its session manager and its
// PulseAudio service when TORVANE_TEST_DESKTOP_SOUND is "pipewire" ("none": no server). Either
// has a null sink as the speakers ("speakers", the default sink) and a null sink ("mic_in")
// behind a remapped source as the microphone ("microphone", the default source): what a test
// plays into mic_in is what the microphone records. PulseAudio, which needs only the session
// bus, comes up while the accessibility bus and the window manager do.
//
// The command gets DISPLAY, DBUS_SESSION_BUS_ADDRESS, a private XDG_RUNTIME_DIR, and
// TORVANE_TEST_DESKTOP (the desktop's folder, which also holds an `env` file with these
// variables). Apps find the accessibility bus through the session bus (org.a11y.Bus); the
// command gets no AT_SPI_BUS_ADDRESS, because a Qt 6.4 app that finds that variable connects
// to the bus but never registers its tree. Run under a desktop already (TORVANE_TEST_DESKTOP set
// and alive) that has what the command asks for (its `asks` file: the tray, the number of
// desktops and the sound server), the command runs on that desktop instead of a new one; under
// any other it gets a new one of its own. Without a command it runs the user's shell.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long one service may take to become ready; a loaded 2-core machine needs well under a
// second for each.
constexpr auto readyDeadline = std::chrono::seconds(30);

volatile sig_atomic_t commandPID = 0;
volatile sig_atomic_t stopRequested = 0;

void forwardSignal(int sig) {
    stopRequested = sig;
    if (commandPID > 0) {
        ::kill(commandPID, sig);
    }
}

[[noreturn]] void die(const std::string& text) {
    std::fprintf(stderr, "torvane-test-desktop: %s\n", text.c_str());
    std::exit(125);
}

struct Service {
    std::string name;
    pid_t pid = -1;
};

// The children reaped already: a service among them is gone, and its number may already be
// another process's, which a signal sent to it would hit.
std::set<pid_t>& reaped() {
    static std::set<pid_t> pids;
    return pids;
}

class Environment {
public:
    Environment() {
        for (char** e = environ; *e; ++e) {
            std::string entry(*e);
            auto eq = entry.find('=');
            if (eq != std::string::npos) {
                values_[entry.substr(0, eq)] = entry.substr(eq + 1);
            }
        }
    }
    void set(const std::string& key, const std::string& value) { values_[key] = value; }
    void unset(const std::string& key) { values_.erase(key); }
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (auto& [k, v] : values_) {
            out.push_back(k + "=" + v);
        }
        return out;
    }

private:
    std::map<std::string, std::string> values_;
};

// Only the desktop's own programs may connect to its display. Display numbers are reused as
// desktops come and go, and a program of an earlier desktop, or one started by hand with an old
// DISPLAY, would otherwise reach this one and type, click or switch desktops in the middle of a
// test. The cookie is new for each desktop; its entry holds for any host and display number,
// since the number is known only once the display server has started.
fs::path writeDisplayAuthority(const fs::path& folder) {
    std::random_device random;
    std::array<unsigned char, 16> cookie{};
    for (auto& byte : cookie) {
        byte = static_cast<unsigned char>(random());
    }
    const auto path = folder / "Xauthority";
    std::ofstream out(path, std::ios::binary);
    const auto field = [&](const void* data, std::size_t size) {
        const char length[2] = {static_cast<char>((size >> 8) & 0xff),
                                static_cast<char>(size & 0xff)};
        out.write(length, 2);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    };
    const char anyFamily[2] = {'\xff', '\xff'};
    out.write(anyFamily, 2);
    field("", 0); // any host
    field("", 0); // any display number
    const std::string_view scheme = "MIT-MAGIC-COOKIE-1";
    field(scheme.data(), scheme.size());
    field(cookie.data(), cookie.size());
    out.close();
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    return path;
}

// Starts a program as a direct child that dies with this program. `keep` are descriptors the
// child keeps open (all others above 2 are closed by their close-on-exec flag).
pid_t spawn(const std::vector<std::string>& args, const Environment& env,
            const std::vector<int>& keep = {}) {
    std::vector<std::string> envStrings = env.entries();
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : envStrings) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        die("cannot fork: " + std::string(std::strerror(errno)));
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) {
            ::_exit(127);
        }
        for (int fd : keep) {
            int flags = ::fcntl(fd, F_GETFD);
            ::fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// Reads one line from a pipe, waiting at most until the deadline.
std::optional<std::string> readLine(int fd, Clock::time_point deadline) {
    std::string line;
    while (Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        int r = ::poll(&p, 1, int(std::max<long long>(1, left.count())));
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            break;
        }
        char c;
        auto n = ::read(fd, &c, 1);
        if (n <= 0) {
            break;
        }
        if (c == '\n') {
            return line;
        }
        line.push_back(c);
    }
    return std::nullopt;
}

// Waits for a condition, checking it often; false when the deadline passed first or a
// service died.
bool waitFor(const std::function<bool()>& ready, const std::vector<Service>& services) {
    auto deadline = Clock::now() + readyDeadline;
    while (Clock::now() < deadline) {
        if (ready()) {
            return true;
        }
        for (auto& s : services) {
            int status;
            if (::waitpid(s.pid, &status, WNOHANG) == s.pid) {
                reaped().insert(s.pid);
                std::fprintf(stderr, "torvane-test-desktop: %s exited early\n", s.name.c_str());
                return false;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool windowManagerReady(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    auto* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
    bool ready = false;
    if (atom && atom->atom != XCB_ATOM_NONE) {
        auto* prop = xcb_get_property_reply(
            c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        ready = prop && xcb_get_property_value_length(prop) == 4;
        free(prop);
    }
    free(atom);
    xcb_disconnect(c);
    return ready;
}

// The processes whose parent is this program (services, and whatever they orphaned).
std::vector<pid_t> children() {
    std::vector<pid_t> out;
    const pid_t self = ::getpid();
    DIR* proc = ::opendir("/proc");
    if (!proc) {
        return out;
    }
    while (auto* entry = ::readdir(proc)) {
        pid_t pid = pid_t(std::atoi(entry->d_name));
        if (pid <= 0) {
            continue;
        }
        // A process that ends between the listing and the read fails the read ("No such
        // process"), which the iterator throws: it has no parent left to check.
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string text;
        try {
            text.assign(std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>());
        } catch (const std::ios_base::failure&) {
            continue;
        }
        auto close = text.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        char state = 0;
        int ppid = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == self) {
            out.push_back(pid);
        }
    }
    ::closedir(proc);
    return out;
}

void reapAll() {
    int status;
    for (pid_t pid; (pid = ::waitpid(-1, &status, WNOHANG)) > 0;) {
        reaped().insert(pid);
    }
}

// Stops the services newest first, then every process left under this program.
void tearDown(std::vector<Service>& services) {
    for (auto it = services.rbegin(); it != services.rend(); ++it) {
        if (reaped().count(it->pid) != 0) {
            continue;
        }
        ::kill(it->pid, SIGTERM);
        auto deadline = Clock::now() + std::chrono::seconds(5);
        int status;
        while (::waitpid(it->pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ::kill(it->pid, SIGKILL);
                ::waitpid(it->pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        reapAll();
    }
    auto deadline = Clock::now() + std::chrono::seconds(5);
    for (;;) {
        reapAll();
        auto left = children();
        if (left.empty()) {
            break;
        }
        bool late = Clock::now() > deadline;
        for (pid_t pid : left) {
            ::kill(pid, late ? SIGKILL : SIGTERM);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int runCommand(std::vector<std::string> command, const Environment& env) {
    if (command.empty()) {
        const char* shell = std::getenv("SHELL");
        command = {shell ? shell : "/bin/sh"};
    }
    pid_t pid = spawn(command, env);
    commandPID = pid;
    int status = 0;
    for (;;) {
        pid_t done = ::waitpid(-1, &status, 0);
        if (done == pid) {
            break;
        }
        if (done > 0) {
            reaped().insert(done);
        }
        if (done < 0 && errno != EINTR) {
            break;
        }
    }
    commandPID = 0;
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Runs a program to its end, at most until the deadline; its exit status, or -1.
int runToEnd(const std::vector<std::string>& args, const Environment& env,
             const std::vector<Service>& services) {
    // What it prints (a module's number) is no part of the command's output.
    std::vector<std::string> quiet = {"sh", "-c", "exec \"$0\" \"$@\" > /dev/null"};
    quiet.insert(quiet.end(), args.begin(), args.end());
    pid_t pid = spawn(quiet, env);
    int status = -1;
    auto deadline = Clock::now() + readyDeadline;
    while (Clock::now() < deadline) {
        int s;
        if (::waitpid(pid, &s, WNOHANG) == pid) {
            status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

// Whether a server listens on the Unix socket.
bool socketAnswers(const fs::path& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return up;
}

// The sound servers keep their settings and state in a folder of their own, never the user's.
Environment soundEnvironment(const fs::path& folder, Environment env) {
    const auto home = folder / "sound";
    fs::create_directories(home / "config");
    fs::create_directories(home / "state");
    env.set("HOME", home.string());
    env.set("XDG_CONFIG_HOME", (home / "config").string());
    env.set("XDG_STATE_HOME", (home / "state").string());
    env.unset("PULSE_SERVER");
    return env;
}

// Starts PulseAudio with the speakers and microphone made by its start-up script, which opens
// the server's socket last: once the socket answers, the devices and defaults are there. It
// needs neither the display nor the window manager, so it comes up while they do.
void spawnPulseAudio(const fs::path& folder, const Environment& desktopEnv,
                     std::vector<Service>& services) {
    const auto env = soundEnvironment(folder, desktopEnv);
    const auto script = folder / "sound" / "start.pa";
    std::ofstream(script)
        << "load-module module-null-sink sink_name=speakers "
           "sink_properties=device.description=Speakers\n"
           "load-module module-null-sink sink_name=mic_in "
           "sink_properties=device.description=Microphone-input\n"
           "load-module module-remap-source master=mic_in.monitor source_name=microphone "
           "source_properties=device.description=Microphone\n"
           "set-default-sink speakers\n"
           "set-default-source microphone\n"
           "load-module module-native-protocol-unix auth-anonymous=1\n";
    services.push_back(
        {"pulseaudio", spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                              "--disallow-exit", "--disallow-module-loading=no",
                              "--log-target=stderr", "--log-level=error", "-F", script.string()},
                             env)});
}

// Starts PipeWire, its session manager and its PulseAudio service, and makes the speakers and
// microphone; false when it did not come up.
bool startPipeWire(const fs::path& folder, const fs::path& runtime, const Environment& desktopEnv,
                   std::vector<Service>& services) {
    const auto env = soundEnvironment(folder, desktopEnv);
    services.push_back({"pipewire", spawn({"pipewire"}, env)});
    if (!waitFor([&] { return fs::exists(runtime / "pipewire-0"); }, services)) {
        return false;
    }
    // The session manager reports every missing device kind; its log stays in the folder.
    const auto log = (folder / "wireplumber.log").string();
    services.push_back(
        {"wireplumber", spawn({"sh", "-c", "exec wireplumber 2>> \"$0\"", log}, env)});
    services.push_back({"pipewire-pulse", spawn({"pipewire-pulse"}, env)});
    const auto socket = runtime / "pulse" / "native";
    if (!waitFor([&] { return socketAnswers(socket); }, services)) {
        return false;
    }
    const std::vector<std::vector<std::string>> setup = {
        {"pactl", "load-module", "module-null-sink", "sink_name=speakers",
         "sink_properties=device.description=Speakers"},
        {"pactl", "load-module", "module-null-sink", "sink_name=mic_in",
         "sink_properties=device.description=Microphone-input"},
        {"pactl", "load-module", "module-remap-source", "master=mic_in.monitor",
         "source_name=microphone", "source_properties=device.description=Microphone"},
        {"pactl", "set-default-sink", "speakers"},
        {"pactl", "set-default-source", "microphone"},
    };
    // PipeWire's service answers before its session manager has taken the server's objects in
    // hand, and refuses modules meanwhile: each step is tried until it holds.
    for (const auto& step : setup) {
        if (!waitFor([&] { return runToEnd(step, env, services) == 0; }, services)) {
            std::fprintf(stderr, "torvane-test-desktop: %s %s failed\n", step[1].c_str(),
                         step[2].c_str());
            return false;
        }
    }
    // PipeWire's session manager settles the defaults a moment later: wait until they hold.
    return waitFor(
        [&] {
            return runToEnd({"sh", "-c",
                             "pactl get-default-source | grep -qx microphone && "
                             "pactl get-default-sink | grep -qx speakers"},
                            env, services) == 0;
        },
        services);
}

// What the command asks of its desktop: a system tray (TORVANE_TEST_DESKTOP_TRAY=1), how many
// desktops (TORVANE_TEST_DESKTOP_DESKTOPS, 1 to 8) and which sound server.
struct Asks {
    bool tray = false;
    int desktops = 1;
    std::string sound = "pulseaudio";

    static Asks ofEnvironment() {
        Asks asks;
        const char* tray = std::getenv("TORVANE_TEST_DESKTOP_TRAY");
        asks.tray = tray && std::string(tray) == "1";
        if (const char* desktops = std::getenv("TORVANE_TEST_DESKTOP_DESKTOPS")) {
            asks.desktops = std::clamp(std::atoi(desktops), 1, 8);
        }
        if (const char* sound = std::getenv("TORVANE_TEST_DESKTOP_SOUND"); sound && *sound) {
            asks.sound = sound;
        }
        return asks;
    }
    std::string text() const {
        return "tray=" + std::to_string(int(tray)) + " desktops=" + std::to_string(desktops) +
               " sound=" + sound + "\n";
    }
};

// Whether the desktop of this folder is up and is what `asks` asks for. A command is run on a
// desktop already there only then: a test that asks for a tray, more desktops or another sound
// server fails on a desktop without them.
bool desktopShareable(const char* folder, const Asks& asks) {
    if (!folder || !*folder || !fs::exists(fs::path(folder) / "env")) {
        return false;
    }
    std::ifstream file(fs::path(folder) / "asks");
    const std::string made((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    return made == asks.text();
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> command;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (command.empty() && a == "--") {
            continue;
        }
        command.push_back(a);
    }
    Environment env;
    const auto asks = Asks::ofEnvironment();
    if (desktopShareable(std::getenv("TORVANE_TEST_DESKTOP"), asks)) {
        // Already on such a desktop: share it.
        return runCommand(command, env);
    }

    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    struct sigaction sa {};
    sa.sa_handler = forwardSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(sig, &sa, nullptr);
    }

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/torvane-desktop-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        die("cannot make the desktop's folder: " + std::string(std::strerror(errno)));
    }
    const fs::path folder = pattern;
    const fs::path runtime = folder / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);

    env.set("XDG_RUNTIME_DIR", runtime.string());
    // Settings written by the accessibility bus launcher stay in memory, never in the
    // user's configuration.
    env.set("GSETTINGS_BACKEND", "memory");
    env.unset("WAYLAND_DISPLAY");
    env.unset("NO_AT_BRIDGE");
    env.unset("AT_SPI_BUS_ADDRESS");
    env.unset("DBUS_SESSION_BUS_PID");

    std::vector<Service> services;
    int exitCode = 125;
    auto fail = [&](const std::string& text) {
        std::fprintf(stderr, "torvane-test-desktop: %s\n", text.c_str());
        tearDown(services);
        fs::remove_all(folder);
        std::exit(125);
    };

    // 1. The display, open only to the holders of its cookie.
    const auto authority = writeDisplayAuthority(folder);
    env.set("XAUTHORITY", authority.string());
    ::setenv("XAUTHORITY", authority.c_str(), 1);
    int displayPipe[2];
    if (::pipe2(displayPipe, O_CLOEXEC) != 0) {
        fail("cannot make a pipe");
    }
    services.push_back({"Xvfb", spawn({"Xvfb", "-displayfd", std::to_string(displayPipe[1]),
                                       "-auth", authority.string(), "-screen", "0", "2560x1600x24",
                                       "-nolisten", "tcp", "-noreset"},
                                      env, {displayPipe[1]})});
    ::close(displayPipe[1]);
    auto number = readLine(displayPipe[0], Clock::now() + readyDeadline);
    ::close(displayPipe[0]);
    if (!number || number->empty()) {
        fail("Xvfb did not start");
    }
    const std::string display = ":" + *number;
    env.set("DISPLAY", display);

    // 2. The session bus, with no services to start on demand: everything the tests talk to
    // is started here, as a child of this program.
    const auto busConfig = folder / "session.conf";
    {
        std::ofstream conf(busConfig);
        conf << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>session</type><listen>unix:path="
             << (runtime / "bus").string()
             << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                "<allow own=\"*\"/></policy></busconfig>\n";
    }
    int busPipe[2];
    if (::pipe2(busPipe, O_CLOEXEC) != 0) {
        fail("cannot make a pipe");
    }
    services.push_back(
        {"dbus-daemon", spawn({"dbus-daemon", "--config-file=" + busConfig.string(), "--nofork",
                               "--print-address=" + std::to_string(busPipe[1])},
                              env, {busPipe[1]})});
    ::close(busPipe[1]);
    auto busAddress = readLine(busPipe[0], Clock::now() + readyDeadline);
    ::close(busPipe[0]);
    if (!busAddress || busAddress->empty()) {
        fail("the session bus did not start");
    }
    env.set("DBUS_SESSION_BUS_ADDRESS", *busAddress);
    const std::string& sound = asks.sound;
    if (sound != "none" && sound != "pulseaudio" && sound != "pipewire") {
        fail("TORVANE_TEST_DESKTOP_SOUND is neither pulseaudio, pipewire nor none");
    }
    if (sound == "pulseaudio") {
        spawnPulseAudio(folder, env, services);
    }

    // 3. The accessibility bus.
    services.push_back({"at-spi-bus-launcher",
                        spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, env)});
    QCoreApplication app(argc, argv);
    auto session = QDBusConnection::connectToBus(QString::fromStdString(*busAddress),
                                                 QStringLiteral("torvane-test-desktop"));
    if (!session.isConnected()) {
        fail("cannot reach the session bus");
    }
    QString a11yAddress;
    if (!waitFor(
            [&] {
                auto call = QDBusMessage::createMethodCall(
                    QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                    QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
                QDBusReply<QString> reply = session.call(call, QDBus::Block, 2000);
                if (reply.isValid() && !reply.value().isEmpty()) {
                    a11yAddress = reply.value();
                    return true;
                }
                return false;
            },
            services)) {
        fail("the accessibility bus did not start");
    }
    // Apps started from now on switch their accessibility on.
    auto enable = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    enable << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
           << QVariant::fromValue(QDBusVariant(true));
    session.call(enable, QDBus::Block, 5000);

    // 4. The registry: the first call to it starts it on the accessibility bus.
    auto a11y = QDBusConnection::connectToBus(a11yAddress, QStringLiteral("torvane-test-a11y"));
    if (!a11y.isConnected()) {
        fail("cannot reach the accessibility bus");
    }
    if (!waitFor(
            [&] {
                auto call = QDBusMessage::createMethodCall(
                    QStringLiteral("org.a11y.atspi.Registry"),
                    QStringLiteral("/org/a11y/atspi/accessible/root"),
                    QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
                auto reply = a11y.call(call, QDBus::Block, 5000);
                return reply.type() == QDBusMessage::ReplyMessage;
            },
            services)) {
        fail("the accessibility registry did not answer");
    }

    // 5. The window manager, with a plain configuration: one desktop (more for the tests that
    // ask, TORVANE_TEST_DESKTOP_DESKTOPS), no panel (but on request a system tray), click to
    // focus.
    const auto wmConfig = folder / "jwmrc";
    {
        std::ofstream conf(wmConfig);
        conf << "<?xml version=\"1.0\"?>\n<JWM><Desktops width=\"" << asks.desktops
             << "\" height=\"1\"/><FocusModel>click</FocusModel>";
        // A system tray (the panel's dock) for the tests that need one; the other tests keep
        // the whole screen.
        if (asks.tray) {
            conf << "<Tray x=\"0\" y=\"-1\" height=\"32\"><Dock/></Tray>";
        }
        conf << "</JWM>\n";
    }
    services.push_back({"jwm", spawn({"jwm", "-display", display, "-f", wmConfig.string()}, env)});
    if (!waitFor([&] { return windowManagerReady(display); }, services)) {
        fail("the window manager did not start");
    }

    // 6. The sound server.
    if (sound == "pulseaudio" &&
        !waitFor([&] { return socketAnswers(runtime / "pulse" / "native"); }, services)) {
        fail("the sound server (pulseaudio) did not start");
    }
    if (sound == "pipewire" && !startPipeWire(folder, runtime, env, services)) {
        fail("the sound server (pipewire) did not start");
    }
    env.unset("PULSE_SERVER");
    env.set("TORVANE_TEST_DESKTOP_SOUND", sound);

    // What runs here keeps its settings, data and caches in the desktop's folder, so a test
    // that writes a setting through the app never changes the user's, nor the next run's.
    for (auto [name, sub] : {std::pair{"XDG_CONFIG_HOME", "config"},
                             {"XDG_DATA_HOME", "data"},
                             {"XDG_CACHE_HOME", "cache"},
                             {"XDG_STATE_HOME", "state"}}) {
        const auto path = folder / "user" / sub;
        fs::create_directories(path);
        env.set(name, path.string());
    }
    env.set("TORVANE_TEST_DESKTOP", folder.string());
    env.set("QT_QPA_PLATFORM", "xcb");
    env.set("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    std::ofstream(folder / "asks") << asks.text();
    {
        std::ofstream file(folder / "env");
        for (auto key : {"DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR",
                         "TORVANE_TEST_DESKTOP", "TORVANE_TEST_DESKTOP_SOUND"}) {
            for (auto& e : env.entries()) {
                if (e.rfind(std::string(key) + "=", 0) == 0) {
                    file << e << "\n";
                }
            }
        }
    }

    if (!stopRequested) {
        exitCode = runCommand(command, env);
    }
    session.disconnectFromBus(QStringLiteral("torvane-test-desktop"));
    a11y.disconnectFromBus(QStringLiteral("torvane-test-a11y"));
    tearDown(services);
    fs::remove_all(folder);
    return exitCode;
}
