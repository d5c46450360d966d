#include "KinestoKit/BlockingAsyncBridge.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdio>

namespace kinesto {

void Signal::signal() {
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    cv_.notify_all();
}

bool Signal::isSignalled() const {
    std::lock_guard lock(mutex_);
    return signalled_;
}

bool Signal::waitFor(double seconds) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::duration<double>(std::max(seconds, 0.0)),
                        [&] { return signalled_; });
}

bool isMainThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

namespace {

void realSlice(Signal& signal, double seconds, bool onMainThread) {
    if (onMainThread) {
        // Turn the event loop for one slice so work queued on the main thread proceeds.
        QEventLoop loop;
        QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
    } else {
        signal.waitFor(seconds);
    }
}

} // namespace

bool waitForSignal(Signal& signal, std::optional<double> timeout, const WaitContext& context) {
    const bool main = isMainThread();
    auto& clock = *context.clock;
    const std::optional<double> deadline =
        timeout ? std::optional(clock.now() + *timeout) : std::nullopt;
    while (!signal.isSignalled()) {
        double slice = 0.01;
        if (deadline) {
            double left = *deadline - clock.now();
            if (left <= 0) {
                return signal.isSignalled();
            }
            // Off the main thread one wait covers the whole time-out.
            slice = main ? std::min(slice, left) : left;
        } else if (!main) {
            slice = 3600;
        }
        if (context.slice) {
            context.slice(signal, slice, main);
        } else {
            realSlice(signal, slice, main);
        }
    }
    return true;
}

namespace BlockingAsyncBridge {

std::string timeoutMessage(double timeout) {
    char number[64];
    std::snprintf(number, sizeof number, "%.1f", timeout);
    std::string text = number;
    // Keep every significant digit, but at least one fractional digit (5 gives 5.0).
    char precise[64];
    std::snprintf(precise, sizeof precise, "%.15g", timeout);
    std::string p = precise;
    if (p.find('.') != std::string::npos && p.size() > text.size()) {
        text = p;
    }
    return "ScreenCaptureKit screenshot task timed out after " + text + " seconds.";
}

} // namespace BlockingAsyncBridge

} // namespace kinesto
