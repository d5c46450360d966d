#pragma once
// One user action followed through the work it starts: created by NativeAnalytics::action, it
// reports "ui_action" at once and "ui_action_completed" when its handler and every counted task
// have ended. While it is open it is the active interaction of the code that runs for it, also
// across the awaits of the tasks started under it (see AppTask). It reports through
// `InteractionEvents`, which the app's analytics (identity's NativeAnalytics) implements.
//
// Main thread only.

#include "Torvane/core/EventProperties.h"

#include <cstdint>
#include <memory>
#include <string>

namespace torvane::identity {

// Where an interaction's events go, and the clock its durations are measured on.
class InteractionEvents {
public:
    virtual ~InteractionEvents() = default;
    // Seconds since the process started.
    virtual double uptime() const = 0;
    virtual void capture(const std::string& event, const Properties& properties) = 0;
};

class UIInteraction : public std::enable_shared_from_this<UIInteraction> {
public:
    // Creates the interaction and sends "ui_action" with its properties.
    static std::shared_ptr<UIInteraction> create(InteractionEvents& analytics,
                                                 const std::string& controlID,
                                                 const std::string& surface,
                                                 const Properties& properties = {});

    // Sends `event` with the interaction's properties, its elapsed time and status, then `extra`.
    void record(const std::string& event, const Properties& extra = {});
    // Ends one open part; the last sends "ui_action_completed".
    void finish();

    double started() const { return started_; }
    Properties properties;
    // "completed", "failed" or "cancelled".
    std::string status = "completed";
    std::int64_t pending = 1;

    // The binding of the code running now, and the binding when it is still open.
    static const std::shared_ptr<UIInteraction>& current() { return current_; }
    static std::shared_ptr<UIInteraction> active() {
        return current_ && current_->pending >= 1 ? current_ : nullptr;
    }

    // Makes an interaction current for a scope and puts the previous binding back after it.
    class Binding {
    public:
        explicit Binding(std::shared_ptr<UIInteraction> interaction)
            : previous_(std::exchange(current_, std::move(interaction))) {}
        ~Binding() { current_ = std::move(previous_); }
        Binding(const Binding&) = delete;
        Binding& operator=(const Binding&) = delete;

    private:
        std::shared_ptr<UIInteraction> previous_;
    };

    // For the coroutine machinery: swaps the binding of the running code.
    static std::shared_ptr<UIInteraction> exchangeCurrent(std::shared_ptr<UIInteraction> next) {
        return std::exchange(current_, std::move(next));
    }

    UIInteraction(InteractionEvents& analytics, double started);

private:
    InteractionEvents& analytics_;
    double started_;
    static inline thread_local std::shared_ptr<UIInteraction> current_;
};

using InteractionRef = std::shared_ptr<UIInteraction>;

} // namespace torvane::identity
