#pragma once
// The funnel of one guided flow (the first-run setup, the first-suggestion walkthrough): a run
// begins, steps are viewed and left, actions happen inside steps, timed checks start and
// complete, and the run ends as completed or exited. Every event carries the run's context (its
// id, flow, version, entry point, the step current at the moment), so that one run can be
// followed step by step. Events leave through NativeAnalytics::capture; times are read from the
// clock's uptime (seconds that only move forwards).
//
// Outside a run everything is silent: a view, an action or an end sends nothing, and a check
// hands out a completion that does nothing. A check's completion reports only into the run its
// check began in, once, and only while this object exists.
//
// GUI thread only.

#include "Torvane/core/Clock.h"
#include "Torvane/identity/NativeAnalytics.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace torvane::onboarding {

class OnboardingAnalytics {
public:
    // Ends a check with its status ("succeeded", "failed", "cancelled", "blocked") and the
    // caller's properties.
    using CheckCompletion =
        std::function<void(const std::string& status, const identity::Properties& properties)>;

    static constexpr int onboardingVersion = 2;

    OnboardingAnalytics(std::string flow, int stepCount, identity::NativeAnalytics& analytics,
                        const identity::Clock& clock);
    OnboardingAnalytics(const OnboardingAnalytics&) = delete;
    OnboardingAnalytics& operator=(const OnboardingAnalytics&) = delete;

    // A step's name as events carry it: every upper-case letter becomes "_" and its lower-case
    // form ("firstDay" → "first_day").
    static std::string snakeCase(std::string_view name);

    // Starts a run, ending a running one first as exited ("restarted").
    void begin(const std::string& entryPoint, bool isReplay, bool resumed);
    // Enters a step (named as its case is); the step already current is not entered again.
    void view(std::string_view step, int index, const std::string& reason);
    void action(const std::string& name, const identity::Properties& properties = {});
    // Sends "onboarding_check_started" and returns what sends "onboarding_check_completed".
    CheckCompletion check(const std::string& name);
    void complete();
    void exit(const std::string& reason);

    bool isActive() const { return run_.has_value(); }
    const std::string& flow() const { return flow_; }
    int stepCount() const { return stepCount_; }
    const std::optional<std::string>& step() const { return step_; }
    // The run's properties ("onboardingRunId" and the rest); none outside a run.
    const std::optional<identity::Properties>& run() const { return run_; }

private:
    void end(const std::string& status, const std::string& reason);
    void leaveStep(const std::string& reason, const std::optional<std::string>& next);
    identity::Properties context() const;
    void send(const std::string& event, identity::Properties properties);
    double now() const { return clock_.uptime(); }
    static double durationMs(double since, double now);

    std::string flow_;
    int stepCount_;
    identity::NativeAnalytics& analytics_;
    const identity::Clock& clock_;
    std::optional<identity::Properties> run_;
    double startedAt_ = 0;
    double stepStartedAt_ = 0;
    std::optional<std::string> step_;
    int stepIndex_ = 0;
    std::set<std::string> visited_;
    // Completions hold this weakly: once the object is gone they do nothing.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace torvane::onboarding
