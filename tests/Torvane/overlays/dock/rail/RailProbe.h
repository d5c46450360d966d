#pragma once
// The rail view tests' handle on a real dock model (QML singleton `Probe` of module RailTest):
// the overlays' harness on the real link to the stand-in host, the dock model over its Home, and
// the manual timers that the model's delays and the rail's springs run on.

#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/kit/MotionPreference.h"
#include "Torvane/kit/OverlayTimers.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/overlays/pointer/CursorAdaptiveIcon.h"
#include "platform/windows/DisplayScreens.h"
#include "tests/Torvane/overlays/OverlaysHarness.h"

#include <QQmlEngine>
#include <cstdio>
#include <memory>

namespace rail_test {

using namespace torvane;
using namespace torvane::overlays;
using namespace torvane::overlays::testing;

class Probe : public QObject {
    Q_OBJECT
    Q_PROPERTY(torvane::overlays::AmbientDockModel* dock READ dock NOTIFY restarted)
    Q_PROPERTY(torvane::messages::OverlayTimers* timers READ timers CONSTANT)
    Q_PROPERTY(int homeOpened READ homeOpened NOTIFY restarted)
    Q_PROPERTY(int asks READ asks NOTIFY restarted)

public:
    Probe()
        : timers_(new messages::OverlayTimers(timerSource_, this)) {}
    ~Probe() override { stop(); }

    AmbientDockModel* dock() const { return dock_.get(); }
    messages::OverlayTimers* timers() const { return timers_; }
    int homeOpened() const { return homeOpened_; }
    int asks() const { return asks_; }

    // A fresh Home and dock model with nothing listed.
    Q_INVOKABLE void restart() {
        stop();
        harness_ = std::make_unique<OverlaysHarness>();
        harness_->chat.clock.set(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} +
                                 std::chrono::hours(11));
        store_ = std::make_unique<home::HomeLogDismissals>(harness_->chat.defaults);
        AmbientDockModel::Dependencies deps;
        deps.dismissals = store_.get();
        deps.defaults = &harness_->chat.defaults;
        deps.timers = timerSource_;
        deps.minuteTimers = minuteSource_;
        deps.clock = &harness_->chat.clock;
        deps.isMouseButtonDown = [] { return false; };
        deps.screens = &screens_;
        dock_ = std::make_unique<AmbientDockModel>(*harness_->model, nullptr, deps);
        dock_->onOpenHome = [this] { ++homeOpened_; };
        dock_->onAsk = [this](bool) { ++asks_; };
        homeOpened_ = 0;
        asks_ = 0;
        emit restarted();
    }
    // Chats c1 (newest) to cN; those in `waiting` wait for an answer (unread, "Needs input").
    Q_INVOKABLE void holdChats(int count, const QStringList& waiting = {}) {
        std::vector<contracts::ChatSummary> list;
        std::map<std::string, contracts::ThreadState> threads;
        for (int i = 1; i <= count; ++i) {
            char updated[32];
            std::snprintf(updated, sizeof updated, "2026-03-01T10:%02d:00Z", 59 - i);
            list.push_back(chatSummary("c" + std::to_string(i), updated));
        }
        for (const auto& id : waiting) {
            auto t = chat::testing::thread(contracts::ThreadPhase::needsInput,
                                           contracts::ThreadKind::execution);
            t.inputRequest = question("q-" + id.toStdString());
            threads[id.toStdString()] = t;
        }
        harness_->chat.pushSnapshot(stateOf(std::move(list), std::move(threads)));
        settle();
    }
    // The feed offers suggestion s1 (its chat listed), whose access is being checked while
    // `busy`.
    Q_INVOKABLE void offerSuggestion(bool busy) {
        const auto s = offer("s1");
        harness_->feedOf({s});
        if (busy) {
            harness_->checking(s.operationPoint);
        } else {
            harness_->know(s.operationPoint, true, false);
        }
        harness_->chat.pushSnapshot(
            stateOf({chatSummary("s1")},
                    {{"s1", chat::testing::thread(contracts::ThreadPhase::idle,
                                                  contracts::ThreadKind::suggestion)}}));
        settle();
    }
    // Puts the rail in a corner of the screen ("topLeft", "bottomRight"...).
    Q_INVOKABLE void place(const QString& corner) {
        AmbientDockPlacement placement;
        placement.corner =
            cornerNamed(corner.toStdString()).value_or(AmbientDockCorner::bottomRight);
        dock_->setPlacement(placement);
        settle();
    }
    Q_INVOKABLE void arrive(const QString& chatID, bool fills) {
        dock_->arrive(chatID.isEmpty() ? std::nullopt : std::optional(chatID.toStdString()), fills);
    }
    Q_INVOKABLE void setReducedMotion(bool reduced) {
        messages::MotionPreference::shared().setAnimationsEnabled(!reduced);
    }
    // Moves the timers on by `ms`, a frame (8 ms) at a time, and runs what that scheduled.
    Q_INVOKABLE void advance(int ms) {
        for (int t = 0; t < ms; t += 8) {
            timerSource_->advance(std::chrono::milliseconds(std::min(8, ms - t)));
            settle();
        }
    }
    Q_INVOKABLE void settle() { QCoreApplication::processEvents(); }

signals:
    void restarted();

private:
    void stop() {
        dock_.reset();
        store_.reset();
        harness_.reset();
    }

    // One screen of 1440 × 900 whose visible frame leaves 25 pt for a panel.
    platform::windows::SimulatedDisplayScreens screens_{
        {{{0, 0, 1440, 900}, {0, 25, 1440, 875}, 1, "LAPTOP", "eDP-1"}}, 0};
    std::shared_ptr<runtime::ManualTimerSource> timerSource_ =
        std::make_shared<runtime::ManualTimerSource>();
    std::shared_ptr<runtime::ManualTimerSource> minuteSource_ =
        std::make_shared<runtime::ManualTimerSource>();
    messages::OverlayTimers* timers_;
    std::unique_ptr<OverlaysHarness> harness_;
    std::unique_ptr<home::HomeLogDismissals> store_;
    std::unique_ptr<AmbientDockModel> dock_;
    int homeOpened_ = 0;
    int asks_ = 0;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        probe_ = std::make_unique<Probe>();
        qmlRegisterSingletonInstance("RailTest", 1, 0, "Probe", probe_.get());
    }
    void cleanupTestCase() { probe_.reset(); }

private:
    std::unique_ptr<Probe> probe_;
};

} // namespace rail_test
