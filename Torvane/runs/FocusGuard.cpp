#include "Torvane/runs/FocusGuard.h"

#include "platform/clock/Clock.h"

#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>

namespace torvane::runs {

// Lives on the guard's thread: the desktop, the timers and the logic, and the notifier that
// wakes the thread when the desktop has something to deliver.
class FocusGuard::Worker : public QObject {
public:
    Worker(std::unique_ptr<FocusDesktop> desktop, FocusGuardLogic::Reporter report)
        : desktop_(std::move(desktop))
        , logic_(
              *desktop_, timers_, [] { return platform::SystemClock::shared().now(); },
              std::move(report)) {
        logic_.stepped = [this] { pump(); };
    }

    // On the guard's thread, once it runs.
    void begin() {
        if (const int fd = desktop_->descriptor(); fd >= 0) {
            notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            QObject::connect(notifier_.get(), &QSocketNotifier::activated, this,
                             [this] { pump(); });
        }
        logic_.start();
        pump();
    }

    void run(const std::function<void(FocusGuardLogic&)>& change) {
        logic_.on([&] { change(logic_); });
    }

    const FocusGuardLogic& logic() const { return logic_; }

private:
    // Delivers what the desktop has queued: an activation runs a check, input goes to the
    // witness. A step taken while delivering does not deliver again; the loop here goes on.
    void pump() {
        if (pumping_) {
            return;
        }
        pumping_ = true;
        desktop_->pump([this] { logic_.on({}); },
                       [this](const InputNotice& notice) { logic_.heard(notice); });
        pumping_ = false;
    }

    std::unique_ptr<FocusDesktop> desktop_;
    runtime::SystemTimerSource timers_;
    FocusGuardLogic logic_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool pumping_ = false;
};

FocusGuard::FocusGuard(std::unique_ptr<FocusDesktop> desktop, FocusGuardLogic::Reporter report) {
    worker_ = new Worker(std::move(desktop), std::move(report));
    thread_.setObjectName("focus-guard");
    worker_->moveToThread(&thread_);
    thread_.start(QThread::HighestPriority);
    // The tap is made on the guard's thread, so its events are read there.
    auto* worker = worker_;
    QMetaObject::invokeMethod(
        worker_, [worker] { worker->begin(); }, Qt::QueuedConnection);
}

FocusGuard::~FocusGuard() {
    auto* worker = worker_;
    QMetaObject::invokeMethod(
        worker_, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void FocusGuard::post(std::function<void(FocusGuardLogic&)> change) {
    auto* worker = worker_;
    QMetaObject::invokeMethod(
        worker_, [worker, change = std::move(change)] { worker->run(change); },
        Qt::QueuedConnection);
}

void FocusGuard::setTaskRunning(bool running) {
    post([running](FocusGuardLogic& logic) { logic.taskRunning(running); });
}

void FocusGuard::setActing(bool acting) {
    post([acting](FocusGuardLogic& logic) { logic.acting(acting); });
}

void FocusGuard::chromeWindowOpening() {
    post([](FocusGuardLogic& logic) { logic.chromeOpening(); });
}

void FocusGuard::inspect(const std::function<void(const FocusGuardLogic&)>& work) {
    auto* worker = worker_;
    QMetaObject::invokeMethod(
        worker_, [worker, &work] { work(worker->logic()); }, Qt::BlockingQueuedConnection);
}

} // namespace torvane::runs
