#include "HostProcess.h"

#include "RuntimeErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace torvane::runtime {

namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    int release() { return std::exchange(fd, -1); }
};

} // namespace

HostProcess::Launched HostProcess::launch(const RuntimeLaunchConfiguration& configuration) {
    const std::string program = configuration.executableURL.string();
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) {
        throw RuntimeLaunchError(program, errno);
    }
    Fd inRead{in[0]}, inWrite{in[1]};
    if (::pipe2(out, O_CLOEXEC) != 0) {
        throw RuntimeLaunchError(program, errno);
    }
    Fd outRead{out[0]}, outWrite{out[1]};
    // A larger pipe means fewer wake-ups for long lines; the system may refuse, which is fine.
    ::fcntl(outRead.fd, F_SETPIPE_SZ, 1 << 20);
    ::fcntl(inWrite.fd, F_SETPIPE_SZ, 1 << 20);

    std::vector<std::string> argvStore;
    argvStore.push_back(program);
    argvStore.insert(argvStore.end(), configuration.arguments.begin(),
                     configuration.arguments.end());
    std::vector<char*> argv;
    argv.reserve(argvStore.size() + 1);
    for (auto& a : argvStore) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (const auto& [k, v] : configuration.environment) {
        envStore.push_back(std::string(k).append("=").append(v));
    }
    std::vector<char*> envp;
    envp.reserve(envStore.size() + 1);
    for (auto& e : envStore) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copies; every other pipe end closes at exec.
    posix_spawn_file_actions_adddup2(&actions, inRead.fd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outWrite.fd, STDOUT_FILENO);
    if (configuration.currentDirectoryURL) {
        posix_spawn_file_actions_addchdir_np(&actions, configuration.currentDirectoryURL->c_str());
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The app ignores or blocks some signals for itself (SIGPIPE among them); the host starts
    // with the defaults.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2}) {
        sigaddset(&defaults, s);
    }
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    const int rc =
        ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        throw RuntimeLaunchError(program, rc);
    }
    // The child's ends close here (Fd), so the end of its output is seen once it closes them.
    std::shared_ptr<HostProcess> process(new HostProcess(pid));
    return Launched{std::move(process), inWrite.release(), outRead.release()};
}

HostProcess::HostProcess(pid_t pid)
    : pid_(pid) {
    watcher_ = std::thread([this] {
        siginfo_t info{};
        for (;;) {
            // Waits without reaping, so the GUI thread reads the status and reaps.
            if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) == 0 ||
                errno != EINTR) {
                break;
            }
        }
        QMetaObject::invokeMethod(
            this, [this] { emit exited(); }, Qt::QueuedConnection);
    });
}

HostProcess::~HostProcess() {
    if (!reaped_ && isRunning()) {
        ::kill(pid_, SIGKILL);
    }
    watcher_.join();
    reap(true);
}

bool HostProcess::isRunning() const {
    if (reaped_) {
        return false;
    }
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        return false;
    }
    return info.si_pid == 0;
}

void HostProcess::reap(bool block) {
    if (reaped_) {
        return;
    }
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) {
        return; // still running
    }
    reaped_ = true;
    if (r < 0) {
        status_ = -1;
    } else if (WIFEXITED(status)) {
        status_ = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        status_ = WTERMSIG(status);
    }
}

std::int32_t HostProcess::terminationStatus() {
    reap(false);
    return status_;
}

void HostProcess::terminate() {
    if (!reaped_) {
        ::kill(pid_, SIGTERM);
    }
}

void HostProcess::kill() {
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
    }
}

} // namespace torvane::runtime

#include "moc_HostProcess.cpp"
