#include "MainThreadHandoff.h"

namespace torvane::runtime {

bool MainThreadHandoff::post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    if (!target_) {
        return false;
    }
    QMetaObject::invokeMethod(target_, std::move(fn), Qt::QueuedConnection);
    return true;
}

void MainThreadHandoff::close() {
    std::lock_guard lock(mutex_);
    target_ = nullptr;
}

void Latch::open() {
    if (open_) {
        return;
    }
    open_ = true;
    auto waiters = std::move(waiters_);
    waiters_.clear();
    for (auto h : waiters) {
        if (context_) {
            QMetaObject::invokeMethod(
                context_, [h] { h.resume(); }, Qt::QueuedConnection);
        }
    }
}

} // namespace torvane::runtime
