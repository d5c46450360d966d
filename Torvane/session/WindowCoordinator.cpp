#include "Torvane/session/WindowCoordinator.h"

#include <QPropertyAnimation>
#include <qcoro/qcorosignal.h>

namespace torvane::session {

bool WindowCoordinator::opensInWindow(const contracts::Execution& run) {
    using contracts::ResultKindEnum;
    return run.canOpen && run.result &&
           (run.result->kind == ResultKindEnum::artifact ||
            run.result->kind == ResultKindEnum::text);
}

QWindow* WindowCoordinator::window(const std::string& chatID) const {
    const auto it = windows_.find(chatID);
    return it == windows_.end() ? nullptr : it->second.data();
}

void WindowCoordinator::keep(const std::string& chatID, QWindow* window) {
    auto& slot = windows_[chatID];
    if (slot && slot != window) {
        slot->close();
    }
    slot = window;
}

void WindowCoordinator::closeUserWindows() {
    auto windows = std::exchange(windows_, {});
    for (auto& [chat, window] : windows) {
        if (window) {
            window->close();
        }
    }
}

QCoro::Task<void> WindowCoordinator::fadeOutAndClose(QWindow* window, double seconds) {
    QPointer<QWindow> target(window);
    if (!target) {
        co_return;
    }
    // Kept until the await has resumed: the awaited signal's sender must outlive its emission.
    QPointer<QPropertyAnimation> fade = new QPropertyAnimation(target, "opacity", target);
    fade->setDuration(static_cast<int>(seconds * 1000));
    fade->setStartValue(target->opacity());
    fade->setEndValue(0.0);
    fade->start();
    co_await qCoro(fade.data(), &QPropertyAnimation::finished);
    delete fade.data();
    if (!target) {
        co_return;
    }
    target->close();
    target->setOpacity(1.0);
}

} // namespace torvane::session
