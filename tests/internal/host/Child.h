#pragma once

// A child process with pipes on its standard streams, for tests that drive the real program.

#include "tests/internal/host/FdStream.h"
#include "tests/support/ProcessEnding.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace torvane::testing {

// Starts `program` with the given descriptors moved onto the given numbers. The child is
// killed when the test process ends, even by a crash, so a failing test never leaves a program
// (or a browser) running. Returns -1 when the program cannot be started.
inline pid_t spawnTiedToTest(const std::string& program, char* const* argv, char* const* envp,
                             const std::vector<std::pair<int, int>>& descriptors) {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(127);
        }
        for (const auto& [from, to] : descriptors) {
            if (::dup2(from, to) < 0) {
                ::_exit(127);
            }
        }
        ::execve(program.c_str(), argv, envp);
        ::_exit(127);
    }
    return pid;
}

class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& args,
          const std::vector<std::string>& extraEnv = {})
        : program_(program) {
        std::vector<std::string> argStrings{program};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argStrings) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        // The given entries come first, so they win over inherited ones of the same name.
        std::vector<std::string> envStrings(extraEnv.begin(), extraEnv.end());
        for (char** e = environ; *e; ++e) {
            envStrings.emplace_back(*e);
        }
        std::vector<char*> envp;
        for (auto& e : envStrings) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        pid_ = spawnTiedToTest(program, argv.data(), envp.data(),
                               {{in_.read, 0}, {out_.write, 1}, {err_.write, 2}});
        in_.closeRead();
        out_.closeWrite();
        err_.closeWrite();
        stdinStream.fd = in_.write;
        stdoutStream.fd = out_.read;
        stderrStream.fd = err_.read;
    }

    ~Child() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void closeStdin() {
        in_.closeWrite();
        stdinStream.fd = -1;
    }

    // Reads one line of standard error (without the newline); empty at its end.
    std::string stderrLine() {
        std::string line;
        char c;
        boost::system::error_code ec;
        while (stderrStream.read_some(asio::buffer(&c, 1), ec) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }

    std::string readAll(FdStream& s) {
        std::string all;
        char buf[4096];
        boost::system::error_code ec;
        for (;;) {
            const std::size_t n = s.read_some(asio::buffer(buf), ec);
            if (ec || n == 0) {
                return all;
            }
            all.append(buf, n);
        }
    }

    // Waits for the program to end by itself (bounded by the safety time-out of the pipes
    // being read first) and answers its exit status. A program that a signal ended (a crash,
    // a sanitizer's abort) fails the test; its status then reads 128 and the signal's number.
    int wait() {
        const auto ending = end();
        if (ending.kind != ProcessEnding::Kind::exited) {
            ADD_FAILURE() << program_ << " " << ending;
            return 128 + ending.number;
        }
        return ending.number;
    }
    // Waits for the program to end, however it ends.
    ProcessEnding end() {
        if (!exited_) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            exited_ = true;
            ending_ = ProcessEnding::fromWaitStatus(status);
        }
        return ending_;
    }

    FdStream stdinStream;
    FdStream stdoutStream;
    FdStream stderrStream;

private:
    std::string program_;
    ProcessEnding ending_;
    Pipe in_;
    Pipe out_;
    Pipe err_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

// How a program that ran to its end left: its exit status and everything it printed.
struct Finished {
    int status = 0;
    std::string out;
    std::string err;
};

// Runs a program with its standard input closed until it ends.
inline Finished runToEnd(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& extraEnv = {}) {
    Child child(program, args, extraEnv);
    child.closeStdin();
    Finished r;
    r.out = child.readAll(child.stdoutStream);
    r.err = child.readAll(child.stderrStream);
    r.status = child.wait();
    return r;
}

inline std::string programPath() {
    const char* dir = std::getenv("TORVANE_BINARY_DIR");
    return std::string(dir ? dir : "build") + "/bin/torvane-browser";
}

// Runs the browser program with its standard input closed until it ends.
inline Finished runProgram(const std::vector<std::string>& args,
                           const std::vector<std::string>& extraEnv = {}) {
    return runToEnd(programPath(), args, extraEnv);
}

} // namespace torvane::testing
