#pragma once
// Clocks, a scheduler and an analytics client that tests drive by hand.

#include "Torvane/core/AppTask.h"
#include "Torvane/core/Clock.h"
#include "Torvane/identity/AnalyticsClient.h"

#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvane::identity::test {

// An awaitable that the test completes by hand, standing for a reply that arrives later from
// the event loop.
template <class T = int>
class Gate {
public:
    bool await_ready() const { return s_->value.has_value() || s_->error; }
    void await_suspend(std::coroutine_handle<> h) { s_->waiter = h; }
    T await_resume() {
        if (s_->error) {
            std::rethrow_exception(s_->error);
        }
        return *s_->value;
    }
    void open(T v) {
        s_->value = std::move(v);
        resume();
    }
    template <class E>
    void fail(E e) {
        s_->error = std::make_exception_ptr(std::move(e));
        resume();
    }

private:
    void resume() {
        if (auto h = std::exchange(s_->waiter, nullptr)) {
            h.resume();
        }
    }
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> s_ = std::make_shared<State>();
};

// The result of a task that has already ended (all its awaits answered at once); a test failure
// when it has not.
template <class T>
T ended(const AppTask<T>& task) {
    if (!task.isReady()) {
        ADD_FAILURE() << "the task has not ended";
        throw std::logic_error("the task has not ended");
    }
    return task.result();
}

// The text of the error that `work` fails with, which must be an E; otherwise a test failure
// and an empty text. Failure tests check the kind of error and its text together.
template <class E, class Work>
std::string failureText(Work&& work) {
    try {
        work();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "failed with another error: " << e.what();
        return {};
    }
    ADD_FAILURE() << "did not fail";
    return {};
}

class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t unixSeconds = 1'780'000'000)
        : now_(TimePoint(std::chrono::seconds(unixSeconds))) {}
    TimePoint now() const override { return now_; }
    double uptime() const override { return uptime_; }
    void advance(double seconds) {
        now_ +=
            std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(seconds));
        uptime_ += seconds;
    }
    void set(TimePoint t) { now_ = t; }

private:
    TimePoint now_;
    double uptime_ = 1000.0;
};

class ManualScheduler final : public Scheduler {
public:
    struct Once {
        std::chrono::milliseconds delay;
        std::function<void()> work;
        std::uint64_t number;
    };

    ManualScheduler() = default;
    // Its handles call off work in this one.
    ManualScheduler(const ManualScheduler&) = delete;
    ManualScheduler& operator=(const ManualScheduler&) = delete;

    void every(std::chrono::seconds interval, std::function<void()> work) override {
        tasks.push_back({interval, std::move(work)});
    }
    Scheduled after(std::chrono::milliseconds delay, std::function<void()> work) override {
        const auto number = ++made;
        once.push_back({delay, std::move(work), number});
        return Scheduled([self = std::weak_ptr<ManualScheduler*>(self_), number] {
            if (const auto scheduler = self.lock()) {
                std::erase_if((*scheduler)->once,
                              [&](const Once& t) { return t.number == number; });
            }
        });
    }
    // Runs every repeating task once.
    void fire() {
        for (auto& t : tasks) {
            t.second();
        }
    }
    // Runs the one-off tasks due so far, as if their delays had passed; one that an earlier one
    // called off does not run.
    void fireOnce() {
        run([](const Once&) { return true; });
    }
    // Runs the one-off tasks of `delay` made so far, as if that delay had passed since each was
    // made; the others wait on.
    void fireAfter(std::chrono::milliseconds delay) {
        run([&](const Once& t) { return t.delay == delay; });
    }
    // How many one-off tasks of `delay` wait.
    std::size_t waiting(std::chrono::milliseconds delay) const {
        return std::size_t(std::count_if(once.begin(), once.end(),
                                         [&](const auto& t) { return t.delay == delay; }));
    }
    std::vector<std::pair<std::chrono::seconds, std::function<void()>>> tasks;
    // The one-off tasks that wait: neither run nor called off.
    std::vector<Once> once;
    // How many one-off tasks were asked for so far.
    std::uint64_t made = 0;

private:
    template <class Due>
    void run(Due due) {
        std::vector<std::uint64_t> numbers;
        for (const auto& t : once) {
            if (due(t)) {
                numbers.push_back(t.number);
            }
        }
        for (const auto number : numbers) {
            const auto at = std::find_if(once.begin(), once.end(),
                                         [&](const Once& t) { return t.number == number; });
            if (at == once.end()) {
                continue;
            }
            auto work = std::move(at->work);
            once.erase(at);
            work();
        }
    }

    std::shared_ptr<ManualScheduler*> self_ = std::make_shared<ManualScheduler*>(this);
};

// Records what it is asked; passes captures through the configured outgoing hook like a client.
class FakeAnalyticsClient final : public AnalyticsClient {
public:
    struct Captured {
        std::string event;
        Properties properties;
        std::optional<TimePoint> timestamp;
    };
    struct Identified {
        std::string id;
        Properties set;
        Properties setOnce;
    };

    void setup(AnalyticsClientConfiguration c) override {
        config = std::move(c);
        ++setups;
    }
    void registerProperties(const Properties& p) override {
        for (const auto& kv : p) {
            registered[kv.key()] = kv.value();
        }
        ++registrations;
    }
    void capture(const std::string& event, const Properties& properties,
                 std::optional<TimePoint> timestamp) override {
        OutgoingEvent e{event, properties};
        if (config.beforeSend) {
            e = *config.beforeSend(e);
        }
        captured.push_back({e.name, e.properties, timestamp});
    }
    void identify(const std::string& id, const Properties& set,
                  const Properties& setOnce) override {
        identified.push_back({id, set, setOnce});
    }
    void reset() override {
        ++resets;
        registered.clear();
    }
    void flush() override { ++flushes; }
    void reloadFeatureFlags() override { ++reloads; }
    std::optional<FeatureFlagResult> featureFlagResult(const std::string& key) const override {
        const auto it = flags.find(key);
        if (it == flags.end()) {
            return std::nullopt;
        }
        return it->second;
    }
    void onFeatureFlagsReceived(std::function<void()> handler) override {
        flagHandlers.push_back(std::move(handler));
    }
    void deliverFlags() {
        for (auto& h : flagHandlers) {
            h();
        }
    }

    std::vector<Captured> named(const std::string& event) const {
        std::vector<Captured> out;
        for (const auto& c : captured) {
            if (c.event == event) {
                out.push_back(c);
            }
        }
        return out;
    }

    AnalyticsClientConfiguration config;
    int setups = 0, registrations = 0, resets = 0, flushes = 0, reloads = 0;
    Properties registered;
    std::vector<Captured> captured;
    std::vector<Identified> identified;
    std::map<std::string, FeatureFlagResult> flags;
    std::vector<std::function<void()>> flagHandlers;
};

} // namespace torvane::identity::test
