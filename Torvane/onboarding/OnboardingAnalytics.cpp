#include "Torvane/onboarding/OnboardingAnalytics.h"

#include <QUuid>
#include <algorithm>
#include <cctype>

namespace torvane::onboarding {

namespace {

std::string newUUID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

// `over`'s entries win over `base`'s.
void applyOver(identity::Properties& base, const identity::Properties& over) {
    for (const auto& entry : over) {
        base[entry.key()] = entry.value();
    }
}

} // namespace

OnboardingAnalytics::OnboardingAnalytics(std::string flow, int stepCount,
                                         identity::NativeAnalytics& analytics,
                                         const identity::Clock& clock)
    : flow_(std::move(flow))
    , stepCount_(stepCount)
    , analytics_(analytics)
    , clock_(clock) {}

std::string OnboardingAnalytics::snakeCase(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 4);
    for (const char c : name) {
        if (std::isupper(static_cast<unsigned char>(c))) {
            out += '_';
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            out += c;
        }
    }
    return out;
}

double OnboardingAnalytics::durationMs(double since, double now) {
    return std::max(0.0, now - since) * 1000.0;
}

identity::Properties OnboardingAnalytics::context() const {
    identity::Properties out = run_.value_or(identity::Properties{});
    if (step_) {
        out["step"] = *step_;
        out["stepIndex"] = stepIndex_;
    }
    return out;
}

void OnboardingAnalytics::send(const std::string& event, identity::Properties properties) {
    analytics_.capture(event, properties);
}

void OnboardingAnalytics::begin(const std::string& entryPoint, bool isReplay, bool resumed) {
    if (run_) {
        end("exited", "restarted");
    }
    startedAt_ = now();
    step_.reset();
    stepIndex_ = 0;
    visited_.clear();
    run_ = identity::Properties{
        {"flow", flow_},
        {"onboardingVersion", onboardingVersion},
        {"onboardingRunId", newUUID()},
        {"entryPoint", entryPoint},
        {"isReplay", isReplay},
        {"resumed", resumed},
        {"stepCount", stepCount_},
    };
    send("onboarding_started", context());
}

void OnboardingAnalytics::view(std::string_view step, int index, const std::string& reason) {
    const std::string name = snakeCase(step);
    if (!run_ || step_ == name) {
        return;
    }
    leaveStep(reason, name);
    step_ = name;
    stepIndex_ = index;
    stepStartedAt_ = now();
    visited_.insert(name);
    identity::Properties properties{{"reason", reason}};
    applyOver(properties, context());
    send("onboarding_step_viewed", std::move(properties));
}

void OnboardingAnalytics::leaveStep(const std::string& reason,
                                    const std::optional<std::string>& next) {
    if (!step_) {
        return;
    }
    identity::Properties properties{{"reason", reason},
                                    {"durationMs", durationMs(stepStartedAt_, now())}};
    if (next) {
        properties["nextStep"] = *next;
    }
    if (run_) {
        applyOver(properties, context());
        send("onboarding_step_left", std::move(properties));
    }
}

void OnboardingAnalytics::end(const std::string& status, const std::string& reason) {
    if (!run_) {
        return;
    }
    leaveStep(reason, std::nullopt);
    identity::Properties properties{{"reason", reason},
                                    {"durationMs", durationMs(startedAt_, now())},
                                    {"stepsVisited", static_cast<std::int64_t>(visited_.size())}};
    applyOver(properties, context());
    send("onboarding_" + status, std::move(properties));
    run_.reset();
    step_.reset();
}

void OnboardingAnalytics::complete() {
    end("completed", "completed");
}

void OnboardingAnalytics::exit(const std::string& reason) {
    end("exited", reason);
}

void OnboardingAnalytics::action(const std::string& name, const identity::Properties& properties) {
    if (!run_) {
        return;
    }
    identity::Properties out = properties;
    out["action"] = name;
    applyOver(out, context());
    send("onboarding_action", std::move(out));
}

OnboardingAnalytics::CheckCompletion OnboardingAnalytics::check(const std::string& name) {
    if (!run_) {
        return [](const std::string&, const identity::Properties&) {};
    }
    identity::Properties started = context();
    started["check"] = name;
    started["checkId"] = newUUID();
    send("onboarding_check_started", started);
    const double startedAt = now();
    std::optional<std::string> runID;
    if (const auto* id = run_->if_contains("onboardingRunId")) {
        runID = std::string(id->as_string());
    }
    auto done = std::make_shared<bool>(false);
    return [this, alive = std::weak_ptr<int>(alive_), done, runID, started,
            startedAt](const std::string& status, const identity::Properties& properties) {
        if (alive.expired() || *done) {
            return;
        }
        std::optional<std::string> current;
        if (run_) {
            if (const auto* id = run_->if_contains("onboardingRunId")) {
                current = std::string(id->as_string());
            }
        }
        // A check reports only into the run in which it began.
        if (current != runID) {
            return;
        }
        *done = true;
        identity::Properties out = properties;
        applyOver(out, started);
        out["status"] = status;
        out["durationMs"] = durationMs(startedAt, now());
        send("onboarding_check_completed", std::move(out));
    };
}

} // namespace torvane::onboarding
