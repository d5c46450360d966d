#pragma once
// The analytics of a model under measurement: a client that sends nothing, a clock on the system's
// time, and a scheduler that never runs, so that no report or timer takes part in a figure.

#include "Torvane/core/Clock.h"
#include "Torvane/identity/AnalyticsClient.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace torvane::bench {

struct NoClient final : identity::AnalyticsClient {
    void setup(identity::AnalyticsClientConfiguration) override {}
    void registerProperties(const identity::Properties&) override {}
    void capture(const std::string&, const identity::Properties&,
                 std::optional<identity::TimePoint>) override {}
    void identify(const std::string&, const identity::Properties&,
                  const identity::Properties&) override {}
    void reset() override {}
    void flush() override {}
    void reloadFeatureFlags() override {}
    std::optional<identity::FeatureFlagResult>
    featureFlagResult(const std::string&) const override {
        return std::nullopt;
    }
    void onFeatureFlagsReceived(std::function<void()>) override {}
};

struct SteadyClock final : identity::Clock {
    identity::TimePoint now() const override { return std::chrono::system_clock::now(); }
    double uptime() const override { return 1000; }
};

struct NoScheduler final : identity::Scheduler {
    void every(std::chrono::seconds, std::function<void()>) override {}
    identity::Scheduled after(std::chrono::milliseconds, std::function<void()>) override {
        return {};
    }
};

} // namespace torvane::bench
