#pragma once
// What a test on the test desktop uses: waiting for a condition, and starting a peer app
// (our Qt test app, or any program) that dies with the test.

#include "tests/support/ProcessEnding.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace torvane::testing {

// Whether this process runs on the test desktop.
bool onTestDesktop();

// The main of a GoogleTest program that runs on the test desktop: a Qt core application for
// the D-Bus connections (unless the program made its own application object first, a GUI
// one for tests that show windows), and a clear error when there is no test desktop.
int runDesktopTests(int argc, char** argv);

// Waits until `condition` holds, checking it every few milliseconds; false when the deadline
// passed first. Real desktops answer at their own pace, so deadlines are generous.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(30));

// The same with the event loop running, so that Qt and our own connections hear the display.
bool waitWithEvents(const std::function<bool()>& condition,
                    std::chrono::milliseconds deadline = std::chrono::seconds(20));

// Whether `text` (an outline, a tool's answer) holds `part`.
inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Whether a keyring serves secrets on the session bus (the name org.freedesktop.secrets).
bool secretsServed();

class PeerApp {
public:
    // Starts the test app (TORVANE_TEST_APP) with these arguments.
    static PeerApp startTestApp(const std::vector<std::string>& args = {});
    // Starts any program, found on PATH.
    static PeerApp start(const std::string& program, const std::vector<std::string>& args = {});
    // Starts a keyring (the secrets service) on the session bus, unlocked with a throw-away
    // password. The keyring is the process started, so that stopping it ends the keyring: one
    // left behind would hold the test's output open, and ctest would wait for it to the end of
    // its time limit.
    static PeerApp startKeyring();

    PeerApp(PeerApp&& other) noexcept;
    PeerApp& operator=(PeerApp&&) = delete;
    ~PeerApp();

    pid_t pid() const { return pid_; }
    bool running() const;
    // Sends one command line to the app's standard input.
    void send(const std::string& line);
    // Waits for a line of the app's standard output that starts with `prefix`; lines before
    // it are dropped, or handed to `before` when given.
    std::optional<std::string>
    waitForLine(const std::string& prefix,
                std::chrono::milliseconds deadline = std::chrono::seconds(30),
                std::vector<std::string>* before = nullptr);
    // Stops and continues the process (an app that does not answer).
    void suspend();
    void resume();
    // Waits for the app to end by itself and answers how it ended; still running when the
    // deadline passed first (it then runs on).
    ProcessEnding wait(std::chrono::milliseconds deadline = std::chrono::seconds(30));
    // Ends the app (SIGTERM) and reaps it; one that has not ended by the deadline is killed and
    // reported as still running. Answers how it ended, the same on every later call.
    ProcessEnding stop(std::chrono::milliseconds deadline = std::chrono::seconds(60));

private:
    PeerApp() = default;
    pid_t pid_ = -1;
    ProcessEnding ending_;
    int in_ = -1;
    int out_ = -1;
    std::string buffered_;
};

} // namespace torvane::testing
