#pragma once
// The app's one link to the local runtime host.

#include "HostProcess.h"
#include "JSONValue.h"
#include "MainThreadHandoff.h"
#include "OutputReader.h"
#include "RuntimeErrors.h"
#include "RuntimeEventStream.h"
#include "RuntimeProtocol.h"
#include "RuntimeTransport.h"
#include "SessionFence.h"
#include "TimerSource.h"

#include <QObject>
#include <QThreadPool>
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>
#include <stop_token>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace torvane::runtime {

// Starts the runtime host, carries requests, responses, events and platform requests over its
// standard input and output, and stops it in order. Every member is used on the GUI thread
// (sendPlatformEvent may be called from any thread that the caller resumes on the GUI thread).
class RuntimeClient : public QObject {
    Q_OBJECT
public:
    // Seconds, with fractions.
    using Timeout = std::chrono::duration<double>;
    // Answers one platform request: the method name and its optional parameters in, an optional
    // result out, or a failure whose what() text goes back to the host.
    using PlatformHandler = std::function<QCoro::Task<std::optional<JSONValue>>(
        std::string method, std::optional<JSONValue> params)>;
    // Product analytics: records one event with its properties; never fails.
    using AnalyticsCapture = std::function<void(
        const std::string& event, const std::map<std::string, JSONValue>& properties)>;
    // Runs one call's work and hands back its outcome unchanged, adding analytics around it.
    using AnalyticsResponse = std::function<QCoro::Task<void>(
        const std::string& method, std::function<QCoro::Task<void>()> operation)>;

    explicit RuntimeClient(QObject* parent = nullptr);
    // With a timer source of the caller's (tests drive time through it).
    explicit RuntimeClient(std::shared_ptr<TimerSource> timers, QObject* parent = nullptr);
    ~RuntimeClient() override;

    // Launches the host. Does nothing while a host process is held. Throws RuntimeLaunchError.
    void start(const RuntimeLaunchConfiguration& configuration);
    // Closes the host's input and waits for it to exit, then SIGTERM, then SIGKILL. Never fails.
    // A stop request on `cancel` skips the waits.
    QCoro::Task<void> stop(std::stop_token cancel = {});
    // A current host process that runs, with its output still being read.
    bool isRunning() const;
    // Ends the link at once, for an owner that goes away: kills the host, fails every pending
    // request with notRunning and ends a stop that waits on the host, resuming each
    // caller before it returns, so that no caller is left waiting on a client that is gone (the
    // event loop that would resume them may never run again). Also run by the destructor.
    void endNow();

    // Told, with the exit status, when the host exits while no stop is under way.
    std::function<void(std::int32_t status)> onUnexpectedExit;

    // The events pushed by the host, for one consumer.
    RuntimeEventStream& events() { return events_; }
    // Where one user's session ends in that stream.
    SessionFence& sessionFence() { return sessionFence_; }

    // Installs the platform handler for every platform request whose task starts afterwards.
    void setPlatformHandler(PlatformHandler handler) { platformHandler_ = std::move(handler); }
    // Reports "runtime_exited" on an unexpected exit.
    void setAnalyticsCapture(AnalyticsCapture capture) { analyticsCapture_ = std::move(capture); }
    // Wraps the work of every call.
    void setAnalyticsResponse(AnalyticsResponse response) {
        analyticsResponse_ = std::move(response);
    }

    // Calls a runtime method without parameters; R is the result type (void: none is read).
    template <class R = void>
    QCoro::Task<R> call(std::string method) {
        auto performed = perform<R>(std::move(method), std::nullopt, std::nullopt, nullptr);
        co_return co_await performed;
    }
    // Calls a runtime method with a parameter record and an optional time-out.
    template <class R = void, contracts::Codable P>
    QCoro::Task<R> call(std::string method, const P& params,
                        std::optional<Timeout> timeout = std::nullopt) {
        // Encoded at once, while the caller's record surely lives; a failure uses no request
        // number and is raised inside the call's work, so the analytics wrapper sees it too.
        std::optional<JSONValue> encoded;
        std::exception_ptr encodingError;
        if constexpr (std::is_same_v<P, JSONValue>) {
            // Already a checked tree, which never changes: shared, not copied (a request with a
            // recording in it is not copied again).
            encoded = params;
        } else {
            try {
                encoded = JSONValue::encode(params);
            } catch (...) {
                encodingError = std::current_exception();
            }
        }
        auto performed =
            perform<R>(std::move(method), std::move(encoded), timeout, std::move(encodingError));
        co_return co_await performed;
    }
    // Calls a runtime method without parameters and with a time-out.
    QCoro::Task<void> call(std::string method, Timeout timeout);
    // The same with a result of type R.
    template <class R>
    QCoro::Task<R> callWithin(std::string method, Timeout timeout) {
        auto performed = perform<R>(std::move(method), std::nullopt, timeout, nullptr);
        co_return co_await performed;
    }

    // Fails every pending request but "dataApi.call" with requestInvalidated.
    void cancelPendingRequests();

    // Writes one "platform.event" line for a capture session.
    template <contracts::Codable Event>
    QCoro::Task<void> sendPlatformEvent(std::string sessionID, Event event) {
        auto message = PlatformEventMessage<Event>{std::move(sessionID), std::move(event)}.toJSON();
        auto sent = transport_.send(std::move(message));
        co_await sent;
    }

    // Writes one "platform.event" line from any thread, without waiting: the capture sessions'
    // event queues hand their events over here, in order. A failed write is dropped.
    template <contracts::Codable Event>
    void postPlatformEvent(std::string sessionID, Event event) {
        transport_.post(
            PlatformEventMessage<Event>{std::move(sessionID), std::move(event)}.toJSON());
    }

    // The current host's process id (diagnostics and tests).
    std::optional<pid_t> processIdentifier() const;
    // How the last host this client ran ended: its termination status (the exit code, or the
    // number of the signal that ended it), or -1 when the client killed it without waiting.
    // Absent until a host has ended.
    std::optional<std::int32_t> lastTerminationStatus() const { return lastTerminationStatus_; }
    std::size_t pendingCount() const { return pending_.size(); }

private:
    template <class R>
    using Stored = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

    // Reads a result (null when absent) into the type a caller asked for; on the output reader's
    // thread, so that only a finished value reaches the GUI thread.
    using ResultReader = std::shared_ptr<void> (*)(const JSONValue& result);
    struct PendingRequest {
        bool settled = false;
        std::shared_ptr<void> result; // of the caller's type; none for a result-dropping call
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
        ResultReader reader = nullptr;
    };
    // What the output reader's thread made of a response's result.
    struct ReadResult {
        bool read = false;
        std::shared_ptr<void> value;
        std::exception_ptr error;
    };
    class ResultReaders;
    // A stop's wait, or the exit handling's, which endNow ends.
    struct ExitWait;
    struct ReaderTask {
        std::shared_ptr<OutputReader> reader;
        std::uint64_t generation = 0;
        // The output has ended, or the link has: the exit handling waits for it, so that what
        // the host wrote before it exited is read first.
        bool ended = false;
        std::vector<std::shared_ptr<ExitWait>> endWaits;
        // Marks the end and wakes the waits through the event loop.
        void end();
    };

    template <class R>
    QCoro::Task<R> perform(std::string method, std::optional<JSONValue> params,
                           std::optional<Timeout> timeout, std::exception_ptr encodingError) {
        std::optional<Stored<R>> out;
        std::function<QCoro::Task<void>()> operation = [this, &method, &params, timeout, &out,
                                                        encodingError] {
            return runCall<R>(method, params, timeout, encodingError, out);
        };
        auto responded = respond(method, std::move(operation));
        co_await responded;
        if constexpr (!std::is_void_v<R>) {
            co_return std::move(*out);
        }
    }

    template <class R>
    QCoro::Task<void> runCall(std::string method, std::optional<JSONValue> params,
                              std::optional<Timeout> timeout, std::exception_ptr encodingError,
                              std::optional<Stored<R>>& out) {
        if (encodingError) {
            std::rethrow_exception(encodingError);
        }
        if constexpr (std::is_void_v<R>) {
            auto requested = request(std::move(method), std::move(params), timeout, nullptr);
            co_await requested;
            out.emplace();
        } else {
            auto requested = request(std::move(method), std::move(params), timeout, &readAs<R>);
            auto result = co_await requested;
            out.emplace(std::move(*static_cast<R*>(result.get())));
        }
    }

    template <class R>
    static std::shared_ptr<void> readAs(const JSONValue& result) {
        return std::make_shared<R>(result.decode<R>());
    }

    QCoro::Task<void> respond(const std::string& method,
                              std::function<QCoro::Task<void>()> operation);
    QCoro::Task<std::shared_ptr<void>> request(std::string method, std::optional<JSONValue> params,
                                               std::optional<Timeout> timeout, ResultReader reader);
    // Settles the request a response names; gives the waiter to resume, which the caller resumes
    // once it is done with this client.
    std::coroutine_handle<> settleResponse(IncomingMessage& message, ReadResult read);
    void resolve(const std::shared_ptr<PendingRequest>& request, std::shared_ptr<void> result,
                 std::exception_ptr error);
    // Resumes the waiter of a settled request, once.
    void resumeWaiter(const std::shared_ptr<PendingRequest>& request);
    // Forgets a request that is settled.
    void forget(const std::string& id);
    void failRequest(const std::string& id, std::exception_ptr error);
    void failPending(const std::exception_ptr& error);

    // A reader of the next host's output, not yet reading; fails with std::system_error.
    std::shared_ptr<ReaderTask> makeReader();
    void readOutput(std::shared_ptr<ReaderTask> task, int output);
    // Gives the waiter of a settled request to resume, as settleResponse.
    std::coroutine_handle<> receive(IncomingMessage message, ReadResult read,
                                    std::uint64_t generation);
    void outputDidEnd(std::uint64_t generation, const std::exception_ptr& error);
    QCoro::Task<void> handlePlatformRequest(std::string id, std::string method,
                                            std::optional<JSONValue> params);

    QCoro::Task<void> processDidExit(std::shared_ptr<HostProcess> process);
    QCoro::Task<void> waitWhileRunning(std::shared_ptr<HostProcess> process,
                                       TimerSource::Duration limit, std::stop_token cancel);
    void finish(std::exception_ptr error);

    std::shared_ptr<MainThreadHandoff> handoff_;
    std::shared_ptr<TimerSource> timers_;
    RuntimeEventStream events_;
    SessionFence sessionFence_{events_};
    RuntimeTransport transport_;
    std::shared_ptr<HostProcess> process_;
    std::optional<std::uint64_t> output_; // the generation of the output being read
    std::uint64_t outputGeneration_ = 0;
    std::shared_ptr<ReaderTask> outputTask_;
    std::int64_t sequence_ = 0;
    std::map<std::string, std::shared_ptr<PendingRequest>> pending_;
    std::shared_ptr<ResultReaders> resultReaders_;
    std::map<std::string, TimerSource::TimerId> requestTimeouts_;
    std::set<std::string> keptOnCancel_;
    // Settled requests whose waiter's resume is queued on the event loop; resumed by endNow if
    // the client ends before the loop runs them.
    std::set<std::shared_ptr<PendingRequest>> resuming_;
    // The stops' waits for their host's input to close or for the host to exit, and the exit
    // handling's waits for the end of the output; ended by endNow, which leaves nothing to wait
    // for.
    std::set<std::shared_ptr<ExitWait>> exitWaits_;
    PlatformHandler platformHandler_;
    AnalyticsCapture analyticsCapture_;
    AnalyticsResponse analyticsResponse_;
    bool stopping_ = false;
    std::optional<std::int32_t> lastTerminationStatus_;
};

} // namespace torvane::runtime
