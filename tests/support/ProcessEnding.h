#pragma once
// How a program that a test ran ended: the exit code it chose, the signal that ended it, or
// that it had not ended when the test stopped waiting. Tests compare it whole, so a program that
// crashes at exit (or is ended by any signal the test did not send) fails the test that ran it.

#include <csignal>
#include <cstring>
#include <ostream>
#include <sys/wait.h>

namespace torvane::testing {

struct ProcessEnding {
    enum class Kind { exited, signalled, running };
    Kind kind = Kind::running;
    int number = 0; // the exit code, or the signal's number

    static ProcessEnding exited(int code) { return {Kind::exited, code}; }
    static ProcessEnding signalled(int signal) { return {Kind::signalled, signal}; }
    static ProcessEnding running() { return {}; }
    // From a status that waitpid() gave.
    static ProcessEnding fromWaitStatus(int status) {
        if (WIFEXITED(status)) {
            return exited(WEXITSTATUS(status));
        }
        if (WIFSIGNALED(status)) {
            return signalled(WTERMSIG(status));
        }
        return running();
    }

    friend bool operator==(const ProcessEnding&, const ProcessEnding&) = default;

    friend std::ostream& operator<<(std::ostream& out, const ProcessEnding& ending) {
        switch (ending.kind) {
        case Kind::exited:
            return out << "exited with " << ending.number;
        case Kind::signalled:
            return out << "ended by signal " << ending.number << " (" << ::strsignal(ending.number)
                       << ")";
        case Kind::running:
            break;
        }
        return out << "still running";
    }
};

} // namespace torvane::testing
