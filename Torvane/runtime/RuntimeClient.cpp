#include "RuntimeClient.h"

#include "RuntimeLog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <mutex>
#include <unordered_map>

namespace torvane::runtime {

namespace {

constexpr auto stopWaitStep = std::chrono::milliseconds(100);
constexpr int inputCloseWaits = 1300; // 130 s for the host to exit on its own
constexpr int terminateWaits = 10;    // 1 s after SIGTERM

} // namespace

// The result readers of the pending requests by id. The GUI thread adds and removes them; the
// output reader's thread looks each response's reader up, so this alone is shared and locked.
class RuntimeClient::ResultReaders {
public:
    void add(const std::string& id, ResultReader reader) {
        std::lock_guard lock(mutex_);
        readers_.emplace(id, reader);
    }
    void remove(const std::string& id) {
        std::lock_guard lock(mutex_);
        readers_.erase(id);
    }
    void clear() {
        std::lock_guard lock(mutex_);
        readers_.clear();
    }
    ResultReader find(const std::string& id) const {
        std::lock_guard lock(mutex_);
        const auto found = readers_.find(id);
        return found == readers_.end() ? nullptr : found->second;
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, ResultReader> readers_;
};

// A stop's wait for its host's input to close or for the host to exit, or the exit handling's for
// the end of the output. Woken once: through the event loop by the close, the host's exit, the
// end of the output, the end of the wait or a cancellation, or here and now by endNow.
struct RuntimeClient::ExitWait {
    std::coroutine_handle<> waiter;
    bool woken = false;

    struct Awaiter {
        std::shared_ptr<ExitWait> wait;
        bool await_ready() const noexcept { return wait->woken; }
        void await_suspend(std::coroutine_handle<> h) { wait->waiter = h; }
        void await_resume() const noexcept {}
    };

    void wake() {
        woken = true;
        if (auto h = std::exchange(waiter, nullptr)) {
            h.resume();
        }
    }
    // Through the application object, which outlives the client.
    static void wakeLater(const std::shared_ptr<ExitWait>& wait) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [wait] { wait->wake(); }, Qt::QueuedConnection);
    }
};

void RuntimeClient::ReaderTask::end() {
    ended = true;
    for (const auto& wait : std::exchange(endWaits, {})) {
        ExitWait::wakeLater(wait);
    }
}

// All state of the link belongs to the GUI thread (the client's own); checked in debug builds.
#define TORVANE_ASSERT_OWN_THREAD()                                                                \
    Q_ASSERT_X(QThread::currentThread() == thread(), Q_FUNC_INFO, "called off the GUI thread")

RuntimeClient::RuntimeClient(QObject* parent)
    : RuntimeClient(std::make_shared<SystemTimerSource>(), parent) {}

RuntimeClient::RuntimeClient(std::shared_ptr<TimerSource> timers, QObject* parent)
    : QObject(parent)
    , handoff_(std::make_shared<MainThreadHandoff>(this))
    , timers_(std::move(timers))
    , events_(this)
    , transport_(handoff_)
    , resultReaders_(std::make_shared<ResultReaders>()) {}

RuntimeClient::~RuntimeClient() {
    // The callers still waiting end here, while every member is still whole.
    endNow();
    // Work still running on other threads finds the handoff closed and leaves this object alone.
    handoff_->close();
}

void RuntimeClient::endNow() {
    TORVANE_ASSERT_OWN_THREAD();
    const auto error = std::make_exception_ptr(RuntimeClientError::notRunning());
    if (process_) {
        // Killed rather than stopped in order: nobody is left to wait for it. Its process
        // object reaps it.
        process_->kill();
        lastTerminationStatus_ = -1;
        finish(error);
    } else {
        failPending(error);
    }
    // A resume queued on the event loop would be dropped with this client.
    while (!resuming_.empty()) {
        const auto request = *resuming_.begin(); // a copy: the resume takes it out of the set
        resumeWaiter(request);
    }
    // The host is killed: a stop still waiting for its input to close or for it to exit ends
    // now.
    for (const auto& wait : std::exchange(exitWaits_, {})) {
        wait->wake();
    }
}

bool RuntimeClient::isRunning() const {
    return process_ && process_->isRunning() && output_.has_value();
}

std::optional<pid_t> RuntimeClient::processIdentifier() const {
    if (!process_) {
        return std::nullopt;
    }
    return process_->pid();
}

// ---- process -------------------------------------------------------------------------------

void RuntimeClient::start(const RuntimeLaunchConfiguration& configuration) {
    TORVANE_ASSERT_OWN_THREAD();
    if (process_) {
        return;
    }
    // What interrupts the link's writes and reads is made before the host exists: without it a
    // stop could wait for good, and a failure here leaves nothing to undo.
    std::shared_ptr<ReaderTask> reader;
    try {
        transport_.prepare();
        reader = makeReader();
    } catch (const std::system_error& e) {
        throw RuntimeLaunchError(configuration.executableURL.string(), e.code().value());
    }
    stopping_ = false;
    auto launched = HostProcess::launch(configuration);
    process_ = launched.process;
    std::weak_ptr<HostProcess> weak = launched.process;
    // Queued, so the exit handling never runs inside the process object's own signal.
    connect(
        launched.process.get(), &HostProcess::exited, this,
        [this, weak] {
            if (auto process = weak.lock()) {
                processDidExit(std::move(process));
            }
        },
        Qt::QueuedConnection);
    transport_.connect(launched.input);
    readOutput(std::move(reader), launched.output);
}

QCoro::Task<void> RuntimeClient::stop(std::stop_token cancel) {
    TORVANE_ASSERT_OWN_THREAD();
    if (!process_) {
        co_return;
    }
    QPointer<RuntimeClient> self(this);
    auto process = process_;
    stopping_ = true;
    {
        // Waited for like the host's exit, so that the link's end finishes this wait too.
        auto closed = std::make_shared<ExitWait>();
        exitWaits_.insert(closed);
        transport_.closeInput([closed] { ExitWait::wakeLater(closed); });
        ExitWait::Awaiter awaiter{closed};
        co_await awaiter;
        if (!self) {
            co_return;
        }
        exitWaits_.erase(closed);
        // The link may have been ended meanwhile (endNow), which leaves nothing to stop.
        if (process_ != process) {
            co_return;
        }
    }
    co_await waitWhileRunning(process, inputCloseWaits * stopWaitStep, cancel);
    // The link may have been ended meanwhile (endNow), which leaves nothing to stop.
    if (!self || process_ != process) {
        co_return;
    }
    if (process->isRunning()) {
        process->terminate();
        co_await waitWhileRunning(process, terminateWaits * stopWaitStep, cancel);
        if (!self || process_ != process) {
            co_return;
        }
    }
    if (process->isRunning()) {
        if (process_ == process) {
            process->kill();
            lastTerminationStatus_ = -1;
            finish(std::make_exception_ptr(RuntimeClientError::processExited(-1)));
        }
        co_return;
    }
    co_await processDidExit(process);
}

QCoro::Task<void> RuntimeClient::waitWhileRunning(std::shared_ptr<HostProcess> process,
                                                  TimerSource::Duration limit,
                                                  std::stop_token cancel) {
    if (!process->isRunning() || cancel.stop_requested()) {
        co_return;
    }
    // Woken by the exit, by the end of the wait, or by the cancellation, whichever comes first,
    // or by the end of the link.
    auto wait = std::make_shared<ExitWait>();
    exitWaits_.insert(wait);
    auto exitConnection = connect(process.get(), &HostProcess::exited, process.get(),
                                  [wait] { ExitWait::wakeLater(wait); });
    auto timers = timers_;
    const auto timer = timers->start(limit, [wait] { ExitWait::wakeLater(wait); });
    std::stop_callback onCancel(
        cancel, [handoff = handoff_, wait] { handoff->post([wait] { wait->wake(); }); });
    // A named awaiter holding the wait: GCC 12 mishandles awaiting an object in place.
    ExitWait::Awaiter woken{wait};
    co_await woken;
    QObject::disconnect(exitConnection);
    timers->cancel(timer);
    // Never woken once the client is gone: its end wakes every wait first.
    exitWaits_.erase(wait);
}

QCoro::Task<void> RuntimeClient::processDidExit(std::shared_ptr<HostProcess> process) {
    if (process_ != process) {
        co_return;
    }
    if (auto task = outputTask_; task && !task->ended) {
        // Registered with the stops' waits: at the app's exit no event loop may run after the
        // link ends, and a handling resumed only through it would stay suspended for good.
        QPointer<RuntimeClient> self(this);
        auto ended = std::make_shared<ExitWait>();
        task->endWaits.push_back(ended);
        exitWaits_.insert(ended);
        ExitWait::Awaiter awaiter{ended};
        co_await awaiter;
        if (!self) {
            co_return;
        }
        exitWaits_.erase(ended);
    }
    if (process_ != process) {
        co_return;
    }
    const std::int32_t status = process->terminationStatus();
    lastTerminationStatus_ = status;
    const bool wasStopping = stopping_;
    finish(std::make_exception_ptr(RuntimeClientError::processExited(status)));
    if (!wasStopping) {
        if (analyticsCapture_) {
            analyticsCapture_("runtime_exited", {{"status", JSONValue(status)}});
        }
        if (onUnexpectedExit) {
            onUnexpectedExit(status);
        }
    }
}

void RuntimeClient::finish(std::exception_ptr error) {
    if (auto task = std::exchange(outputTask_, nullptr)) {
        task->reader->cancel();
        task->end();
    }
    output_.reset();
    transport_.disconnect();
    transport_.releaseRetired();
    process_.reset();
    failPending(std::move(error));
}

// ---- requests ------------------------------------------------------------------------------

QCoro::Task<void> RuntimeClient::call(std::string method, Timeout timeout) {
    auto performed = perform<void>(std::move(method), std::nullopt, timeout, nullptr);
    co_await performed;
}

QCoro::Task<void> RuntimeClient::respond(const std::string& method,
                                         std::function<QCoro::Task<void>()> operation) {
    if (analyticsResponse_) {
        auto wrap = analyticsResponse_;
        auto wrapped = wrap(method, std::move(operation));
        co_await wrapped;
    } else {
        auto work = operation();
        co_await work;
    }
}

QCoro::Task<std::shared_ptr<void>> RuntimeClient::request(std::string method,
                                                          std::optional<JSONValue> params,
                                                          std::optional<Timeout> timeout,
                                                          ResultReader reader) {
    TORVANE_ASSERT_OWN_THREAD();
    if (!isRunning()) {
        throw RuntimeClientError::notRunning();
    }
    const std::string id = "native-" + std::to_string(++sequence_);
    auto pending = std::make_shared<PendingRequest>();
    pending->reader = reader;
    pending_[id] = pending;
    // Known before the line goes out, so the reader of the output always finds it.
    if (reader) {
        resultReaders_->add(id, reader);
    }
    if (method == "dataApi.call") {
        keptOnCancel_.insert(id);
    }
    if (timeout) {
        const auto delay = std::chrono::ceil<TimerSource::Duration>(*timeout);
        requestTimeouts_[id] = timers_->start(delay, [this, id] {
            requestTimeouts_.erase(id);
            failRequest(id, std::make_exception_ptr(RuntimeClientError::requestTimedOut()));
        });
    }
    // The line goes out through the transport's queue (written here when the queue is idle); only
    // a failed write comes back here.
    transport_.post([message = RequestMessage{id, std::move(method),
                                              std::move(params)}] { return message.text(); },
                    [this, id](std::exception_ptr failure) { failRequest(id, failure); });

    struct Awaiter {
        std::shared_ptr<PendingRequest> pending;
        bool await_ready() const noexcept { return pending->settled; }
        void await_suspend(std::coroutine_handle<> h) { pending->waiter = h; }
        std::shared_ptr<void> await_resume() {
            if (pending->error) {
                std::rethrow_exception(pending->error);
            }
            return std::move(pending->result);
        }
    };
    Awaiter settled{pending};
    co_return co_await settled;
}

void RuntimeClient::resolve(const std::shared_ptr<PendingRequest>& request,
                            std::shared_ptr<void> result, std::exception_ptr error) {
    request->settled = true;
    request->result = std::move(result);
    request->error = std::move(error);
    if (request->waiter) {
        resuming_.insert(request);
        QMetaObject::invokeMethod(
            this, [this, request] { resumeWaiter(request); }, Qt::QueuedConnection);
    }
}

void RuntimeClient::resumeWaiter(const std::shared_ptr<PendingRequest>& request) {
    resuming_.erase(request);
    if (auto h = std::exchange(request->waiter, nullptr)) {
        h.resume();
    }
}

void RuntimeClient::forget(const std::string& id) {
    if (auto timer = requestTimeouts_.find(id); timer != requestTimeouts_.end()) {
        timers_->cancel(timer->second);
        requestTimeouts_.erase(timer);
    }
    keptOnCancel_.erase(id);
    resultReaders_->remove(id);
}

std::coroutine_handle<> RuntimeClient::settleResponse(IncomingMessage& message, ReadResult read) {
    if (!message.id) {
        return nullptr;
    }
    auto found = pending_.find(*message.id);
    if (found == pending_.end()) {
        return nullptr;
    }
    auto request = std::move(found->second);
    pending_.erase(found);
    forget(*message.id);
    request->settled = true;
    if (message.ok != true) {
        request->error = std::make_exception_ptr(RemoteRuntimeError(message.error));
    } else if (read.read) {
        request->result = std::move(read.value);
        request->error = std::move(read.error);
    } else if (request->reader) {
        // Read on the output's thread as a rule; a response the reader could not match to a
        // reader (none is known to arrive so) is read here rather than lost.
        try {
            request->result = request->reader(message.result.value_or(JSONValue()));
        } catch (...) {
            request->error = std::current_exception();
        }
    }
    return std::exchange(request->waiter, nullptr);
}

void RuntimeClient::failRequest(const std::string& id, std::exception_ptr error) {
    auto found = pending_.find(id);
    if (found == pending_.end()) {
        return;
    }
    auto request = std::move(found->second);
    pending_.erase(found);
    forget(id);
    resolve(request, nullptr, std::move(error));
}

void RuntimeClient::failPending(const std::exception_ptr& error) {
    auto taken = std::exchange(pending_, {});
    keptOnCancel_.clear();
    for (const auto& [id, timer] : requestTimeouts_) {
        timers_->cancel(timer);
    }
    requestTimeouts_.clear();
    resultReaders_->clear();
    for (const auto& [id, request] : taken) {
        resolve(request, nullptr, error);
    }
}

void RuntimeClient::cancelPendingRequests() {
    TORVANE_ASSERT_OWN_THREAD();
    std::vector<std::string> ids;
    for (const auto& [id, request] : pending_) {
        if (!keptOnCancel_.contains(id)) {
            ids.push_back(id);
        }
    }
    for (const auto& id : ids) {
        failRequest(id, std::make_exception_ptr(RuntimeClientError::requestInvalidated()));
    }
}

// ---- output --------------------------------------------------------------------------------

std::shared_ptr<RuntimeClient::ReaderTask> RuntimeClient::makeReader() {
    const std::uint64_t generation = ++outputGeneration_;
    auto task = std::make_shared<ReaderTask>();
    task->generation = generation;
    auto handoff = handoff_;
    task->reader = OutputReader::make(
        [this, handoff, generation, readers = resultReaders_](IncomingMessage&& message) {
            // A response's result is read into its caller's type here, off the GUI thread.
            ReadResult read;
            if (message.kind == "response" && message.ok == true && message.id) {
                if (const auto reader = readers->find(*message.id)) {
                    read.read = true;
                    try {
                        read.value = reader(message.result.value_or(JSONValue()));
                    } catch (...) {
                        read.error = std::current_exception();
                    }
                }
            }
            return handoff->post(
                [this, generation, m = std::move(message), read = std::move(read)]() mutable {
                    // The caller resumes last, here rather than through one more trip round
                    // the event loop: it may end this client.
                    if (const auto waiter = receive(std::move(m), std::move(read), generation)) {
                        waiter.resume();
                    }
                });
        },
        [this, handoff, generation,
         weakTask = std::weak_ptr<ReaderTask>(task)](const std::exception_ptr& error) {
            handoff->post([this, generation, error, weakTask] {
                outputDidEnd(generation, error);
                if (auto ended = weakTask.lock()) {
                    ended->end();
                }
            });
        });
    return task;
}

void RuntimeClient::readOutput(std::shared_ptr<ReaderTask> task, int output) {
    output_ = task->generation;
    task->reader->start(output);
    outputTask_ = std::move(task);
}

std::coroutine_handle<> RuntimeClient::receive(IncomingMessage message, ReadResult read,
                                               std::uint64_t generation) {
    TORVANE_ASSERT_OWN_THREAD();
    if (output_ != generation) {
        return nullptr; // a line of an earlier host, or of an output that has ended
    }
    if (message.kind == "response") {
        return settleResponse(message, std::move(read));
    }
    if (message.kind == "event") {
        if (message.event) {
            events_.yield(std::move(*message.event));
        }
    } else if (message.kind == "platform.request") {
        if (message.id && message.method) {
            handlePlatformRequest(std::move(*message.id), std::move(*message.method),
                                  std::move(message.params));
        }
    }
    return nullptr;
}

QCoro::Task<void> RuntimeClient::handlePlatformRequest(std::string id, std::string method,
                                                       std::optional<JSONValue> params) {
    QPointer<RuntimeClient> self(this);
    std::exception_ptr failure;
    try {
        if (!platformHandler_) {
            throw RuntimeClientError::platformUnavailable();
        }
        auto handler = platformHandler_;
        auto answer = handler(method, std::move(params));
        auto result = co_await answer;
        if (!self) {
            co_return;
        }
        auto sent = transport_.send(
            PlatformResponseMessage{id, true, std::move(result), std::nullopt}.toJSON());
        co_await sent;
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    try {
        auto sent = transport_.send(
            PlatformResponseMessage{id, false, std::nullopt, describe(failure)}.toJSON());
        co_await sent;
    } catch (...) {
        // The host is gone or its input closed; nobody is left to tell.
    }
}

void RuntimeClient::outputDidEnd(std::uint64_t generation, const std::exception_ptr& error) {
    if (output_ != generation) {
        return;
    }
    if (!process_) {
        return;
    }
    if (error && !stopping_) {
        // The error's own text only: the offending line can carry tokens and secrets.
        qCWarning(lcRuntime).noquote()
            << "[runtime] invalid message:" << QString::fromStdString(describe(error));
    }
    output_.reset();
    transport_.disconnect();
    failPending(std::make_exception_ptr(error ? RuntimeClientError::invalidMessage()
                                              : RuntimeClientError::notRunning()));
    if (process_->isRunning()) {
        process_->terminate();
    }
}

} // namespace torvane::runtime

#include "moc_RuntimeClient.cpp"
