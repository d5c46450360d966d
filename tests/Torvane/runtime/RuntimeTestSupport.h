#pragma once
// Helpers for driving the runtime link in tests: an application object, an event loop that
// runs until a condition holds (with a generous safety limit), and awaiting tasks.

#include "Torvane/runtime/HostProcess.h"
#include "Torvane/runtime/JSONValue.h"
#include "Torvane/runtime/RuntimeClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

namespace torvane::runtime {
// Readable values in test failures.
inline void PrintTo(const JSONValue& value, std::ostream* out) {
    *out << value.text();
}
} // namespace torvane::runtime

namespace torvane::runtime::testing {

inline QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "torvane-tests";
    static char* argv[] = {name, nullptr};
    static auto* instance = QCoreApplication::instance() ? QCoreApplication::instance()
                                                         : new QCoreApplication(argc, argv);
    return *instance;
}

#ifdef TORVANE_SOURCE_DIR_PATH
// The checkout the tests were built from.
inline const std::filesystem::path sourceDir = TORVANE_SOURCE_DIR_PATH;
#endif

// Launches the stand-in runtime host of the checkout at `sourceDir` through node, with this
// process's PATH and the given variables.
inline RuntimeLaunchConfiguration standInHost(const std::filesystem::path& sourceDir,
                                              std::map<std::string, std::string> environment = {}) {
    RuntimeLaunchConfiguration c;
    c.executableURL = "/usr/bin/env";
    c.arguments = {"node", (sourceDir / "client/local-runtime/dist/host/main.js").string()};
    c.currentDirectoryURL = sourceDir;
    environment["PATH"] = std::getenv("PATH");
    c.environment = std::move(environment);
    return c;
}

// Runs the event loop until `done` holds; false when the safety limit passed first.
inline bool spinUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    app();
    QTimer tick; // wakes the loop now and then so the limit is seen
    tick.start(20);
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
    return true;
}

// The outcome of a task: its value or its failure.
template <class T>
struct Outcome {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::optional<Value> value;
    std::exception_ptr error;
    bool done = false;

    // The failure's text; empty when the task succeeded.
    std::string errorText() const {
        if (!error) {
            return {};
        }
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "?";
        }
    }
};

// Starts watching a task; the outcome fills in as the event loop runs.
template <class T>
std::shared_ptr<Outcome<T>> watch(QCoro::Task<T> task) {
    auto outcome = std::make_shared<Outcome<T>>();
    [](QCoro::Task<T> t, std::shared_ptr<Outcome<T>> out) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await t;
                out->value.emplace();
            } else {
                out->value.emplace(co_await t);
            }
        } catch (...) {
            out->error = std::current_exception();
        }
        out->done = true;
    }(std::move(task), outcome);
    return outcome;
}

// Awaits a task on the event loop.
template <class T>
Outcome<T> await(QCoro::Task<T> task) {
    auto outcome = watch(std::move(task));
    if (!spinUntil([&] { return outcome->done; })) {
        ADD_FAILURE() << "the task did not finish in time";
        std::abort(); // a suspended task would later touch this frame
    }
    return *outcome;
}

// Stops the host that the client still runs as the app does at quit, its input closed and its
// exit awaited, and fails the test unless the host ended cleanly (exit status 0): a host that
// crashes on its way out, or still runs after `limit` and is terminated, fails the test that
// ran it. A link that has already ended (the test ended the host, or the client did on a bad
// line) is left to the test.
inline void stopHostCleanly(RuntimeClient& client,
                            std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    if (!client.isRunning()) {
        return;
    }
    std::stop_source late;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&late] { late.request_stop(); });
    deadline.start(limit);
    await(client.stop(late.get_token()));
    EXPECT_EQ(client.lastTerminationStatus(), 0)
        << "the runtime host's termination status after its input closed (-1: it was killed)";
}

} // namespace torvane::runtime::testing
