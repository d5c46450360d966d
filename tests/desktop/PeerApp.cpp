#include "tests/desktop/PeerApp.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace torvane::testing {

bool onTestDesktop() {
    const char* folder = std::getenv("TORVANE_TEST_DESKTOP");
    return folder && *folder;
}

int runDesktopTests(int argc, char** argv) {
    std::optional<QCoreApplication> app;
    if (!QCoreApplication::instance()) {
        app.emplace(argc, argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (!onTestDesktop()) {
        std::fprintf(stderr,
                     "run this test on the test desktop (ctest, or scripts/test-desktop.sh)\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}

bool waitWithEvents(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        // The app needs the processor to get there: check again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

PeerApp PeerApp::startTestApp(const std::vector<std::string>& args) {
    const char* app = std::getenv("TORVANE_TEST_APP");
    if (!app || !*app) {
        throw std::runtime_error("TORVANE_TEST_APP is not set: run the test on the test desktop");
    }
    return start(app, args);
}

bool secretsServed() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.freedesktop.secrets"));
}

PeerApp PeerApp::startKeyring() {
    // It reads its password to the end of its input, given as a here-document: with a pipe
    // into it, the process started would be the shell, and the keyring a child of it that
    // outlives it.
    return start("sh",
                 {"-c", "exec gnome-keyring-daemon --foreground --unlock --components=secrets "
                        "<<end\nthrow-away\nend\n"});
}

PeerApp PeerApp::start(const std::string& program, const std::vector<std::string>& args) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make pipes for " + program);
    }
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("cannot fork for " + program);
    }
    if (pid == 0) {
        // The app dies with the test, however the test ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(127);
        }
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    PeerApp app;
    app.pid_ = pid;
    app.in_ = in[1];
    app.out_ = out[0];
    return app;
}

PeerApp::PeerApp(PeerApp&& other) noexcept
    : pid_(other.pid_)
    , ending_(other.ending_)
    , in_(other.in_)
    , out_(other.out_)
    , buffered_(std::move(other.buffered_)) {
    other.pid_ = -1;
    other.in_ = -1;
    other.out_ = -1;
}

PeerApp::~PeerApp() {
    stop();
}

bool PeerApp::running() const {
    return pid_ > 0 && ::kill(pid_, 0) == 0;
}

void PeerApp::send(const std::string& line) {
    std::string text = line + "\n";
    const char* p = text.data();
    auto left = text.size();
    while (left > 0) {
        auto n = ::write(in_, p, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw std::runtime_error("the app no longer reads its input");
        }
        p += n;
        left -= std::size_t(n);
    }
}

std::optional<std::string> PeerApp::waitForLine(const std::string& prefix,
                                                std::chrono::milliseconds deadline,
                                                std::vector<std::string>* before) {
    auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        std::size_t eol;
        while ((eol = buffered_.find('\n')) != std::string::npos) {
            auto line = buffered_.substr(0, eol);
            buffered_.erase(0, eol + 1);
            if (line.rfind(prefix, 0) == 0) {
                return line;
            }
            if (before) {
                before->push_back(std::move(line));
            }
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0) {
            continue;
        }
        char chunk[4096];
        auto n = ::read(out_, chunk, sizeof chunk);
        if (n <= 0) {
            return std::nullopt;
        }
        buffered_.append(chunk, std::size_t(n));
    }
}

void PeerApp::suspend() {
    ::kill(pid_, SIGSTOP);
}

void PeerApp::resume() {
    ::kill(pid_, SIGCONT);
}

ProcessEnding PeerApp::wait(std::chrono::milliseconds deadline) {
    if (pid_ > 0) {
        int status = 0;
        if (!waitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, deadline)) {
            return ProcessEnding::running();
        }
        ending_ = ProcessEnding::fromWaitStatus(status);
        pid_ = -1;
    }
    return ending_;
}

ProcessEnding PeerApp::stop(std::chrono::milliseconds deadline) {
    if (pid_ > 0) {
        ::kill(pid_, SIGCONT);
        ::kill(pid_, SIGTERM);
        int status = 0;
        const bool ended =
            waitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, deadline);
        if (ended) {
            ending_ = ProcessEnding::fromWaitStatus(status);
        } else {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            ending_ = ProcessEnding::running();
        }
        pid_ = -1;
    }
    if (in_ >= 0) {
        ::close(in_);
        in_ = -1;
    }
    if (out_ >= 0) {
        ::close(out_);
        out_ = -1;
    }
    return ending_;
}

} // namespace torvane::testing
