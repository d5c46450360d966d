#pragma once
// The single door through which the app reports product-analytics events. Every subsystem calls
// capture() with a snake_case event name and its properties; only permitted keys leave the app,
// every event carries the consent, version and feature-flag properties, frequent successes are
// folded into daily summaries and repeated failures are capped per hour.
//
// Main thread only, like every caller; no locks.

#include "Torvane/core/AppFlags.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/core/Clock.h"
#include "Torvane/core/UserDefaults.h"
#include "Torvane/identity/AnalyticsClient.h"
#include "Torvane/identity/ResearchConsent.h"
#include "platform/appinfo/AppBundle.h"

#include <array>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace torvane::identity {

// The interactions it opens report through it (InteractionEvents).
class NativeAnalytics final : public InteractionEvents {
public:
    // The service's own ingestion host, used when the environment names none.
    static constexpr const char* defaultHost = "https://us.i.posthog.com";
    static constexpr std::size_t pendingLimit = 100;
    static constexpr int failureRepeats = 20;
    static constexpr std::array<int, 9> summaryLimits = {100,   300,   1000,   3000,   10000,
                                                         30000, 60000, 300000, 1800000};

    struct Pending {
        std::string event;
        Properties properties;
        TimePoint timestamp;
    };

    struct Summary {
        std::string event;
        std::int64_t day = 0;
        TimePoint opened;
        Properties labels;
        std::map<std::string, double> sums;
        std::int64_t count = 0;
        std::array<std::int64_t, 9> under{};
        std::optional<double> max;
    };

    struct Repeat {
        std::string event;
        std::int64_t hour = 0;
        Properties labels;
        std::int64_t seen = 0;
    };

    struct Failure {
        std::string method;
        std::string error;
        TimePoint at;
    };

    NativeAnalytics(AnalyticsClient& client, UserDefaults& defaults, const Clock& clock,
                    Scheduler& scheduler, platform::AppBundle bundle);

    // The process's instance: the analytics service's client, the app's preferences and bundle,
    // the system clock and Qt timers.
    static NativeAnalytics& shared();

    // ---- configuration and capture ----

    // Sets up the client once from the host environment ("POSTHOG_API_KEY", "POSTHOG_HOST",
    // "POSTHOG_FEEDBACK_SURVEY_ID"); without a key analytics stays off for the process.
    void configure(const std::map<std::string, std::string>& environment,
                   const std::string& deviceID);
    // Reports one event. Never fails and never blocks.
    void capture(const std::string& event, const Properties& properties = {}) override;
    // One "ui_action" event with no interaction behind it.
    void action(const std::string& controlID, const std::string& surface,
                const Properties& properties = {});
    // A setter that reports the toggle as an action with "enabled" and then writes it through.
    std::function<void(bool)> tracked(const std::string& controlID, const std::string& surface,
                                      std::function<void(bool)> write);
    // Starts timing a phase; each call of the result reports "workflow_phase" with the status.
    std::function<void(const std::string& status)> phase(const std::string& workflow,
                                                         const std::string& phase);
    void flush();

    // ---- user interactions and runtime call tracing ----

    // Runs a user action's handler at once: it opens an interaction (unless one is active, which
    // the handler then joins) that stays open until the handler and its counted tasks end.
    void action(const std::string& controlID, const std::string& surface,
                const Properties& properties, const std::function<void()>& perform);
    // Starts `operation` (a function returning an awaitable) as a task counted on the active
    // interaction; the interaction completes only after the task has ended.
    template <class Operation>
    auto task(Operation operation);
    // Traces one runtime call: `operation` (a function returning an awaitable) is started at
    // once; its outcome passes through unchanged, timed and reported against the interaction
    // active now.
    template <class Operation>
    auto response(std::string method, Operation operation);
    // The uptime clock of this analytics instance.
    double uptime() const override { return clock_.uptime(); }

    const ResearchConsent& consent() const { return consent_; }
    void setConsent(ResearchConsent consent) { consent_ = std::move(consent); }
    bool configured() const { return configured_; }
    // Runs `then` once analytics is configured: at once when it already is, else right after
    // configure() has set it up. Views that show only while analytics is on wait with this.
    void whenConfigured(std::function<void()> then);
    const std::optional<std::string>& feedbackSurveyID() const { return feedbackSurveyID_; }
    // The uptime at which the first start-up phase began.
    double launchedAt();
    const Properties& context() const { return context_; }
    const std::deque<Pending>& pending() const { return pending_; }

    // Keeps only permitted keys (see the source for the rules); `person` is true for the maps
    // of person properties.
    static Properties sanitized(const Properties& properties, std::string_view event, bool person);
    // The outgoing hook every event passes before the client sends it.
    static OutgoingEvent outgoing(OutgoingEvent event);

    // ---- folding and recent failures ----

    void summarize(const std::string& event, const Properties& properties);
    void sendSummaries(bool all);
    // True holds the event back: the 21st and later identical failure of a clock hour.
    bool repeated(const std::string& event, const Properties& properties);
    void sendRepeats(bool all);
    void noteFailure(const std::string& method, const std::exception& error);
    void noteFailure(const std::string& method, const std::string& typeName,
                     const std::string& description);
    // The newest three failures of the last ten minutes, one a line.
    std::string recentFailures() const;
    const std::unordered_map<std::string, Summary>& summaries() const { return summaries_; }
    const std::unordered_map<std::string, Repeat>& failureCounts() const { return failureCounts_; }

    // ---- version state, flags, identification ----

    void running(const std::optional<contracts::VersionsStatus>& status);
    void running(const std::optional<std::string>& version,
                 const std::optional<std::string>& source, const std::optional<std::string>& arm,
                 const std::optional<contracts::VersionFlags>& flags,
                 const std::optional<std::int64_t>& revision);
    void resetVersion();
    bool versionSynced() const { return versionSynced_; }
    void onFlagChange(const std::string& flag, std::function<void(bool changed)> handler);
    void reloadFlags();
    void identify(const std::optional<std::string>& userID,
                  const std::optional<std::string>& email = std::nullopt,
                  const std::optional<std::string>& name = std::nullopt,
                  const std::optional<TimePoint>& createdAt = std::nullopt);
    void dataSharing(bool enabled);
    void heardFrom(const std::string& source);

    const std::optional<std::string>& version() const { return version_; }
    const std::optional<std::string>& versionSource() const { return versionSource_; }
    const std::optional<std::string>& versionArm() const { return versionArm_; }
    const FlagProperties& flagProperties() const { return flagProperties_; }
    std::int64_t versionRevision() const { return versionRevision_; }

    // Where the runtime's flags are applied (the app's feature flags); defaults without overrides.
    void setAppFlags(AppFlagsHook& flags) { appFlags_ = &flags; }

private:
    struct CallTrace {
        InteractionRef interaction;
        double start = 0;
        std::string method;
    };
    CallTrace beginCall(const std::string& method);
    void failCall(CallTrace& trace, std::exception_ptr error);
    void endCall(const CallTrace& trace, const char* status);

    template <class R, class Operation>
    static AppTask<R> countedTask(InteractionRef held, Operation operation);
    template <class R, class Operation>
    AppTask<R> tracedCall(std::string method, Operation operation);

    void applyFlags(const std::optional<contracts::VersionFlags>& flags);
    void hourly();

    AnalyticsClient& client_;
    UserDefaults& defaults_;
    const Clock& clock_;
    Scheduler& scheduler_;
    platform::AppBundle bundle_;
    DefaultAppFlags defaultFlags_;
    AppFlagsHook* appFlags_ = &defaultFlags_;

    bool configured_ = false;
    ResearchConsent consent_;
    Properties context_;
    std::deque<Pending> pending_;
    std::optional<std::string> feedbackSurveyID_;
    std::vector<std::function<void()>> whenConfigured_;
    std::optional<double> launchedAt_;

    std::optional<std::string> version_;
    std::optional<std::string> versionSource_;
    std::optional<std::string> versionArm_;
    FlagProperties flagProperties_;
    std::int64_t versionRevision_ = 0;
    bool versionSynced_ = false;
    std::map<std::string, std::string> flagVariants_;
    std::optional<TimePoint> flagsReloadedAt_;

    std::unordered_map<std::string, Summary> summaries_;
    std::unordered_map<std::string, Repeat> failureCounts_;
    std::deque<Failure> failures_;
};

// An error that names its own type for analytics ("errorType"), such as an enumeration case
// with its value.
class NamedErrorType {
public:
    virtual ~NamedErrorType() = default;
    virtual std::string errorTypeName() const = 0;
};

// ---- templates -------------------------------------------------------------------

namespace detail {
template <class Awaitable>
using AwaitResult = decltype(std::declval<AppTask<void>::promise_type&>()
                                 .await_transform(std::declval<Awaitable>())
                                 .await_resume());
} // namespace detail

template <class R, class Operation>
AppTask<R> NativeAnalytics::countedTask(InteractionRef held, Operation operation) {
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> result;
    try {
        if constexpr (std::is_void_v<R>) {
            co_await operation();
            result = true;
        } else {
            result.emplace(co_await operation());
        }
    } catch (...) {
        error = std::current_exception();
    }
    // The end step runs exactly once, also after a cancel or an error.
    const auto stop = co_await thisTaskStopToken();
    if (held) {
        if (stop.stop_requested() && held->status == "completed") {
            held->status = "cancelled";
        }
        held->finish();
    }
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<R>) {
        co_return std::move(*result);
    }
}

template <class Operation>
auto NativeAnalytics::task(Operation operation) {
    using Work = decltype(operation());
    using R = detail::AwaitResult<Work>;
    auto held = UIInteraction::active();
    if (held) {
        held->pending += 1;
    }
    return countedTask<std::remove_cvref_t<R>>(std::move(held), std::move(operation));
}

template <class R, class Operation>
AppTask<R> NativeAnalytics::tracedCall(std::string method, Operation operation) {
    CallTrace trace = beginCall(method);
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> result;
    try {
        if constexpr (std::is_void_v<R>) {
            co_await operation();
            result = true;
        } else {
            result.emplace(co_await operation());
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        failCall(trace, error);
        std::rethrow_exception(error);
    }
    endCall(trace, "succeeded");
    if constexpr (!std::is_void_v<R>) {
        co_return std::move(*result);
    }
}

template <class Operation>
auto NativeAnalytics::response(std::string method, Operation operation) {
    using Work = decltype(operation());
    using R = std::remove_cvref_t<detail::AwaitResult<Work>>;
    if (method == "dataApi.call") {
        // Left to the data API's own reporting: not timed, reported or attributed.
        return [](Operation op) -> AppTask<R> { co_return co_await op(); }(std::move(operation));
    }
    return tracedCall<R>(std::move(method), std::move(operation));
}

} // namespace torvane::identity
