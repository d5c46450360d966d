#pragma once
// The end of one Secret Service prompt (unlocking a keyring, creating one, confirming a
// deletion): the service signals Completed on the prompt's object once the user has answered.

#include <QDBusVariant>
#include <QObject>
#include <coroutine>
#include <optional>

namespace torvane::identity::secretservice {

class PromptEnd final : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool dismissed = false;
        // The call that showed the prompt stopped waiting for it (its time was up).
        bool stoppedWaiting = false;
        QDBusVariant value;
    };

    std::optional<Result> result;
    std::coroutine_handle<> waiter;

    // Ends the wait without an answer; the prompt stays as it is.
    void stopWaiting();

public Q_SLOTS:
    // The signal is delivered inside the bus's dispatch: the waiter resumes from the event loop.
    void completed(bool dismissed, const QDBusVariant& value);
};

struct PromptEndAwaiter {
    PromptEnd* end;

    bool await_ready() const noexcept { return end->result.has_value(); }
    void await_suspend(std::coroutine_handle<> h) { end->waiter = h; }
    PromptEnd::Result await_resume() { return std::move(*end->result); }
};

} // namespace torvane::identity::secretservice
