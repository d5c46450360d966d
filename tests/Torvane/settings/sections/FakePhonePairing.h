#pragma once
// A phone pairing source that tests set by hand: it shows what it is given and records the
// steps asked of it, each ending at once, or when `hold` is set, when released.

#include "Torvane/settings/sections/PhonePairing.h"
#include "tests/Torvane/permissions/AnalyticsProbe.h"

#include <QCoreApplication>
#include <QTimer>
#include <string>
#include <vector>

namespace torvane::settings::testing {

class FakePhonePairing : public PhonePairing {
public:
    std::optional<contracts::PhoneSnapshot> phone() const override { return phone_; }
    bool isLoading() const override { return loading_; }
    std::optional<std::string> errorMessage() const override { return error_; }
    identity::NativeAnalytics& analytics() const override { return probe.analytics; }

    identity::AppTask<void> startPairing() override { return step("startPairing"); }
    identity::AppTask<void> confirm() override { return step("confirm"); }
    identity::AppTask<void> cancel() override { return step("cancel"); }
    identity::AppTask<void> disconnect() override { return step("disconnect"); }

    void show(std::optional<contracts::PhoneSnapshot> snapshot) {
        phone_ = std::move(snapshot);
        emit changed();
    }
    void setLoading(bool loading) {
        loading_ = loading;
        emit changed();
    }
    void setError(std::optional<std::string> error) {
        error_ = std::move(error);
        emit changed();
    }

    mutable permissions::testing::AnalyticsProbe probe;
    std::vector<std::string> steps;

private:
    identity::AppTask<void> step(std::string name) {
        steps.push_back(std::move(name));
        co_return;
    }

    std::optional<contracts::PhoneSnapshot> phone_;
    bool loading_ = false;
    std::optional<std::string> error_;
};

} // namespace torvane::settings::testing
