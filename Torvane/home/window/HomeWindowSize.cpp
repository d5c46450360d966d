#include "Torvane/home/window/HomeWindowSize.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace torvane::home {

std::optional<QRect> HomeWindowSize::restorable(const QRect& frame, const QList<QRect>& visible) {
    if (frame.width() <= 0 || frame.height() <= 0) {
        return std::nullopt;
    }
    const QRect strip(frame.left(), frame.top(), frame.width(),
                      std::min(titleStrip, frame.height()));
    for (const auto& area : visible) {
        const QRect held = strip & area;
        // The whole strip's height, from the frame's top edge, and enough of its width.
        if (held.top() != strip.top() || held.height() != strip.height() ||
            held.width() < std::min(leastGrabWidth, strip.width())) {
            continue;
        }
        // No larger than the area, and moved back inside it where it reaches past it.
        QRect fitted(frame.topLeft(), frame.size().boundedTo(area.size()));
        fitted.moveLeft(std::clamp(fitted.left(), area.left(), area.right() + 1 - fitted.width()));
        fitted.moveTop(std::clamp(fitted.top(), area.top(), area.bottom() + 1 - fitted.height()));
        return fitted;
    }
    return std::nullopt;
}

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

HomeWindowSize::~HomeWindowSize() {
    if (watched_ && watched_->isVisible()) {
        save(*watched_);
    }
}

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
    // The Home's saved place, where a screen still holds it; else a window not on screen yet
    // goes to the window manager at its size: growing it once it is mapped would move a window
    // the manager had not placed yet (its content at the screen's top edge, its title bar above
    // the screen).
    if (restore(*window) || !window->isVisible()) {
        return;
    }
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
    if (watched == watched_ && event->type() == QEvent::Hide && watched_) {
        save(*watched_);
    }
    return false;
}

bool HomeWindowSize::restore(QWindow& window) {
    QList<QRect> areas;
    for (const auto* screen : QGuiApplication::screens()) {
        areas << screen->availableGeometry();
    }
    const QRect savedFrame = store().value(frameKey).toRect();
    const QSize savedSize = store().value(sizeKey).toSize();
    const auto frame = restorable(savedFrame, areas);
    if (!frame || !savedSize.isValid()) {
        if (!window.isVisible() && window.screen()) {
            if (const auto grownFrame =
                    grown(window.geometry(), window.screen()->availableGeometry())) {
                window.resize(grownFrame->size().toSize());
            }
        }
        return false;
    }
    // The frame's edges as they were; the window manager draws the same frame again.
    const QSize edges = savedFrame.size() - savedSize;
    window.resize((frame->size() - edges).expandedTo(window.minimumSize()));
    window.setFramePosition(frame->topLeft());
    return true;
}

void HomeWindowSize::save(const QWindow& window) {
    const QRect frame = window.frameGeometry();
    if (frame.isEmpty()) {
        return;
    }
    store().setValue(frameKey, frame);
    store().setValue(sizeKey, window.size());
}

void HomeWindowSize::grow() {
    if (!window_ || !window_->screen()) {
        return;
    }
    // The frame the window manager draws is kept inside the visible area too.
    const QMargins edges = window_->frameMargins();
    if (const auto frame =
            grown(window_->frameGeometry(), window_->screen()->availableGeometry())) {
        window_->setGeometry(frame->toRect().marginsRemoved(edges));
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

#include "moc_HomeWindowSize.cpp" // NOLINT(bugprone-suspicious-include)
