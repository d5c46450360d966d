#pragma once
// The runtime host as a child process with piped standard input and output.

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace torvane::runtime {

// How the runtime host is launched.
struct RuntimeLaunchConfiguration {
    std::filesystem::path executableURL; // the program (the host's interpreter)
    std::vector<std::string> arguments;  // after the program name
    std::optional<std::filesystem::path> currentDirectoryURL; // absent: the app's own
    std::map<std::string, std::string> environment;           // the child's complete environment

    friend bool operator==(const RuntimeLaunchConfiguration&,
                           const RuntimeLaunchConfiguration&) = default;
};

// One launched child. Its exit is noticed by a thread of its own and reported on the GUI
// thread; the child is reaped exactly once. A child still running when the object goes away is
// killed, so none is ever left behind.
class HostProcess : public QObject {
    Q_OBJECT
public:
    struct Launched {
        std::shared_ptr<HostProcess> process;
        int input;  // write end of the child's standard input
        int output; // read end of the child's standard output
    };

    // Starts the program directly (never through a shell) with exactly the given environment,
    // standard error inherited. Throws RuntimeLaunchError.
    static Launched launch(const RuntimeLaunchConfiguration& configuration);

    ~HostProcess() override;

    pid_t pid() const { return pid_; }
    // Whether the child has not exited yet (asked of the system, not of the notice).
    bool isRunning() const;
    // Its exit code, or the number of the signal that ended it; reaps the child when needed.
    // Meaningful once it no longer runs.
    std::int32_t terminationStatus();
    // SIGTERM and SIGKILL; nothing once the child is reaped.
    void terminate();
    void kill();

signals:
    // The child has exited (queued to the GUI thread).
    void exited();

private:
    explicit HostProcess(pid_t pid);
    void reap(bool block);

    pid_t pid_;
    bool reaped_ = false;
    std::int32_t status_ = 0;
    std::thread watcher_;
};

} // namespace torvane::runtime
