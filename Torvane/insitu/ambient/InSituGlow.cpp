#include "Torvane/insitu/ambient/InSituGlow.h"

#include "Torvane/insitu/reading/InSituDebug.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace torvane::insitu {

namespace {

using Event = platform::windows::GlowWindow::Event;

std::chrono::steady_clock::duration seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::max(0.0, s)));
}

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

InSituGlow::InSituGlow(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , deps_(std::move(dependencies)) {
    if (!deps_.timers) {
        deps_.timers = std::make_shared<runtime::SystemTimerSource>();
    }
}

InSituGlow::~InSituGlow() {
    for (auto* id : {&updatePending_, &pulse_, &finishing_}) {
        if (*id) {
            deps_.timers->cancel(**id);
        }
    }
    if (deps_.layer) {
        deps_.layer->onEvent = nullptr;
    }
}

double InSituGlow::now() const {
    return std::chrono::duration<double>(deps_.timers->clock()).count();
}

double InSituGlow::scale() const {
    return deps_.scale ? std::max(0.1, deps_.scale()) : 1.0;
}

double InSituGlow::pulseAlpha(double t) {
    const double phase = std::fmod(std::max(0.0, t), period) / (period / 2);
    const double u = phase <= 1 ? phase : 2 - phase;
    const double s = u * u * (3 - 2 * u);
    return 1 - 0.75 * s;
}

double InSituGlow::cornerRadius(QSizeF strokeRect, double radius, bool inside, double scale) {
    double r = (radius + (inside ? -2 : 2)) * scale;
    r = std::max(0.0, r);
    r = std::min(r, strokeRect.width() / 2);
    return std::min(r, strokeRect.height() / 2);
}

void InSituGlow::show(std::uint32_t window) {
    if (!deps_.layer || !deps_.layer->available()) {
        InSituDebug::note("Ask: no glow, an X11 extension is missing on this display");
        return;
    }
    if (finishing_) {
        deps_.timers->cancel(*finishing_);
        finishing_.reset();
    }
    shownAt_ = now();
    listen();
    target_ = window;
    deps_.layer->watch(window);
    level_ = deps_.layer->level(window);
    radius_ = defaultRadius;
    space_ = deps_.layer->desktop(window);
    update();
    startPulse();
}

void InSituGlow::listen() {
    if (listening_) {
        return;
    }
    listening_ = true;
    QPointer<InSituGlow> self(this);
    deps_.layer->onEvent = [self](Event event, std::uint32_t window) {
        if (self) {
            self->handle(event, window);
        }
    };
}

void InSituGlow::handle(Event event, std::uint32_t window) {
    if (!shownAt_ || window != target_) {
        return;
    }
    switch (event) {
    case Event::close:
    case Event::hide:
        orderOut();
        break;
    case Event::move:
        move();
        break;
    case Event::resize:
    case Event::reorder:
    case Event::level:
    case Event::unhide:
        scheduleUpdate();
        break;
    }
}

QRect InSituGlow::wanted(const QRect& target) const {
    const int m = int(std::lround(margin * scale()));
    return target.adjusted(-m, -m, m, m);
}

bool InSituGlow::fitsOutside(const QRect& target) const {
    const auto& displays = displays_;
    if (displays.empty()) {
        return true;
    }
    const int spare = int(std::lround(stroke * scale()));
    const auto grown = target.adjusted(-spare, -spare, spare, spare);
    return std::any_of(displays.begin(), displays.end(),
                       [&](const QRect& d) { return d.contains(grown); });
}

void InSituGlow::update() {
    auto& layer = *deps_.layer;
    const auto target = target_ ? layer.frame(target_) : std::nullopt;
    if (!target || !layer.isShown(target_)) {
        orderOut();
        return;
    }
    const auto frame = wanted(*target);
    // The displays change seldom: read at each full update, so that a move asks only for the
    // window's frame.
    displays_ = layer.displays();
    const bool inside = !fitsOutside(*target);
    if (!layer.exists() && !layer.create()) {
        // The next update tries again.
        return;
    }
    if (frame.size() != frame_.size()) {
        drawn_.reset();
    }
    frame_ = frame;
    level_ = layer.level(target_);
    const bool composited = layer.composited();
    if (!drawn_ || drawn_->inside != inside || drawn_->radius != radius_ ||
        drawn_->composited != composited) {
        if (!draw(inside)) {
            InSituDebug::note("Ask: no glow, its window could not be shaped");
            orderOut();
            return;
        }
    }
    // Restacked directly above the window's frame (or the marks over it), which holds it at that
    // window's level.
    layer.place(frame_, sibling());
    if (!isShown_) {
        if (!layer.map()) {
            InSituDebug::note("Ask: no glow, its window could not be shown");
            return;
        }
        isShown_ = true;
    }
}

std::uint32_t InSituGlow::sibling() const {
    const auto over = deps_.stackedAbove ? deps_.stackedAbove(target_) : 0;
    return over ? over : target_;
}

void InSituGlow::restack() {
    if (isShown_ && deps_.layer) {
        deps_.layer->place(frame_, sibling());
    }
}

bool InSituGlow::draw(bool inside) {
    auto& layer = *deps_.layer;
    const double s = scale();
    const QRectF canvas(0, 0, frame_.width(), frame_.height());
    const double m = double(std::lround(margin * s));
    const double half = stroke * s / 2;
    QRectF ring = canvas.adjusted(m, m, -m, -m);
    ring =
        inside ? ring.adjusted(half, half, -half, -half) : ring.adjusted(-half, -half, half, half);
    const double r = cornerRadius(ring.size(), radius_, inside, s);
    const bool composited = layer.composited();
    bool ok = true;
    if (composited) {
        QImage image(frame_.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The halo: the stroke blurred outwards and inwards, fading with the distance.
        const int steps = int(std::lround(10 * s));
        for (int i = steps; i > 0; --i) {
            auto color = pen();
            const double t = double(i) / steps;
            color.setAlphaF(float(0.9 * 0.12 * (1 - t) * (1 - t)));
            painter.setPen(QPen(color, stroke * s + 3.2 * i));
            painter.drawPath(rounded(ring, r));
        }
        painter.setPen(QPen(pen(), stroke * s));
        painter.drawPath(rounded(ring, r));
        painter.end();
        ok = (!drawn_ || !drawn_->composited ? layer.setShape(std::nullopt) : true) &&
             layer.draw(image, pen());
    } else {
        const QRectF outer = ring.adjusted(-half, -half, half, half);
        const QRectF inner = ring.adjusted(half, half, -half, -half);
        const QRegion region =
            QRegion(rounded(outer, r + half).toFillPolygon().toPolygon()) -
            QRegion(rounded(inner, std::max(0.0, r - half)).toFillPolygon().toPolygon());
        ok = layer.setShape(region) && layer.draw(QImage(), pen());
    }
    if (!ok) {
        drawn_.reset();
        return false;
    }
    drawn_ = Drawn{inside, radius_, composited};
    return true;
}

void InSituGlow::move() {
    const auto target = isShown_ ? deps_.layer->frame(target_) : std::nullopt;
    if (target) {
        const auto frame = wanted(*target);
        const bool drawnInside = drawn_ && drawn_->inside;
        if (frame.size() == frame_.size() && drawnInside != fitsOutside(*target)) {
            frame_ = frame;
            deps_.layer->moveTo(frame_.topLeft());
            return;
        }
    }
    scheduleUpdate();
}

void InSituGlow::scheduleUpdate() {
    if (updatePending_) {
        return;
    }
    QPointer<InSituGlow> self(this);
    updatePending_ = deps_.timers->start({}, [self] {
        if (self) {
            self->updatePending_.reset();
            self->update();
        }
    });
}

void InSituGlow::orderOut() {
    if (isShown_ && deps_.layer->exists()) {
        deps_.layer->unmap();
    }
    isShown_ = false;
}

void InSituGlow::startPulse() {
    stopPulse();
    auto& layer = *deps_.layer;
    if ((deps_.reducesMotion && deps_.reducesMotion()) || !layer.composited()) {
        layer.setOpacity(steadyAlpha);
        return;
    }
    layer.setOpacity(1.0);
    pulseStart_ = now();
    QPointer<InSituGlow> self(this);
    pulse_ = deps_.timers->start(seconds(pulseStep), [self] {
        if (self) {
            self->pulseTick();
        }
    });
}

void InSituGlow::pulseTick() {
    pulse_.reset();
    if (!deps_.layer) {
        return;
    }
    deps_.layer->setOpacity(pulseAlpha(now() - pulseStart_));
    QPointer<InSituGlow> self(this);
    pulse_ = deps_.timers->start(seconds(pulseStep), [self] {
        if (self) {
            self->pulseTick();
        }
    });
}

void InSituGlow::stopPulse() {
    if (pulse_) {
        deps_.timers->cancel(*pulse_);
        pulse_.reset();
    }
}

void InSituGlow::finish() {
    if (!shownAt_) {
        return;
    }
    const double remaining = least - (now() - *shownAt_);
    if (remaining <= 0) {
        hide();
        return;
    }
    if (finishing_) {
        deps_.timers->cancel(*finishing_);
    }
    QPointer<InSituGlow> self(this);
    finishing_ = deps_.timers->start(seconds(remaining), [self] {
        if (self) {
            self->finishing_.reset();
            self->hide();
        }
    });
}

void InSituGlow::hide() {
    if (finishing_) {
        deps_.timers->cancel(*finishing_);
        finishing_.reset();
    }
    shownAt_.reset();
    stopPulse();
    if (deps_.layer) {
        orderOut();
        if (target_) {
            deps_.layer->watch(std::nullopt);
        }
    }
    target_ = 0;
}

} // namespace torvane::insitu

#include "moc_InSituGlow.cpp" // NOLINT(bugprone-suspicious-include)
