#include "Torvane/home/window/HomeWindowSize.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace torvane::home {

std::optional<QRectF> HomeWindowSize::grown(const QRectF& frame, const QRectF& visible) {
    // std::round takes halves away from zero.
    const double tw = std::round(std::min(
        std::clamp(visible.width() * widthShare, leastWidth, greatestWidth), visible.width()));
    const double th = std::round(std::min(
        std::clamp(visible.height() * heightShare, leastHeight, greatestHeight), visible.height()));
    if (frame.width() >= tw && frame.height() >= th) {
        return std::nullopt;
    }
    const double w = std::min(std::max(tw, frame.width()), visible.width());
    const double h = std::min(std::max(th, frame.height()), visible.height());
    const double x = std::min(std::max(frame.center().x() - w / 2, visible.left()),
                              visible.left() + visible.width() - w);
    const double y = std::min(std::max(frame.center().y() - h / 2, visible.top()),
                              visible.top() + visible.height() - h);
    return QRectF(x, y, w, h);
}

HomeWindowSize::HomeWindowSize(QObject* parent)
    : QObject(parent) {}

void HomeWindowSize::setPeek(QObject* peek) {
    if (peek == peek_) {
        return;
    }
    peek_ = peek;
    emit peekChanged();
    QPointer<QObject> held(peek);
    attachPeek = [held](QWindow& window) {
        if (held) {
            QMetaObject::invokeMethod(held, "attach", Q_ARG(QWindow*, &window));
        }
    };
    if (sized_) {
        attachPeek(*sized_);
    }
}

void HomeWindowSize::setWindow(QWindow* window) {
    if (window == window_) {
        return;
    }
    window_ = window;
    emit windowChanged();
    if (!window || window == sized_) {
        return;
    }
    sized_ = window;
    if (attachPeek) {
        attachPeek(*window);
    }
    // Watch this window's active state instead of the last one's; a stretch of the last window
    // is not carried over.
    disconnect(activeWatch_);
    activeWatch_ = connect(window, &QWindow::activeChanged, this,
                           [this, window] { focusChanged(window->isActive()); });
    if (watched_) {
        watched_->removeEventFilter(this);
    }
    watched_ = window;
    window->installEventFilter(this);
    focusedAt_ = window->isActive() ? std::optional<double>(clock->uptime()) : std::nullopt;
    QPointer<QWindow> target(window);
    QTimer::singleShot(0, this, [this, target] {
        if (target && target == window_) {
            grow();
        }
    });
}

bool HomeWindowSize::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watched_ && event->type() == QEvent::Close) {
        closing();
    }
    return false;
}

void HomeWindowSize::grow() {
    if (!window_ || !window_->screen()) {
        return;
    }
    if (const auto frame = grown(window_->geometry(), window_->screen()->availableGeometry())) {
        window_->setGeometry(frame->toRect());
    }
}

void HomeWindowSize::focusChanged(bool active) {
    if (active) {
        if (!focusedAt_) {
            focusedAt_ = clock->uptime();
        }
        return;
    }
    report();
}

void HomeWindowSize::closing() {
    report();
}

void HomeWindowSize::report() {
    if (!focusedAt_) {
        return;
    }
    const double duration = (clock->uptime() - *focusedAt_) * 1000;
    focusedAt_.reset();
    auto& sink = analytics ? *analytics : identity::NativeAnalytics::shared();
    sink.capture("home_focused", identity::Properties{{"duration", duration}});
}

} // namespace torvane::home
