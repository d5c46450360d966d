#include "Torvane/insitu/overlay/InSituReveal.h"

#include <QCoreApplication>
#include <QCursor>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace torvane::insitu {

namespace {

using platform::input::InputEventType;
namespace mods = platform::input::modifierFlags;

// Shift, Control, Alt and Super; X11 has no Function modifier.
constexpr std::uint64_t peekMask = mods::shift | mods::control | mods::option | mods::command;

std::chrono::steady_clock::duration seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::max(0.0, s)));
}

QRectF square(QPointF centre, double r) {
    return QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
}

// Levels in steps of 0.02, halves away from zero.
double step50(double level) {
    return std::round(level * 50) / 50;
}

} // namespace

InSituReveal::InSituReveal(InSituState& state, AmbientMarks& settings, Dependencies dependencies,
                           QObject* parent)
    : QObject(parent)
    , state_(state)
    , settings_(settings)
    , deps_(std::move(dependencies)) {
    if (!deps_.timers) {
        deps_.timers = std::make_shared<runtime::SystemTimerSource>();
    }
    if (!deps_.pointer) {
        deps_.pointer = [] { return QPointF(QCursor::pos()); };
    }
    marks = [] { return std::vector<Mark>{}; };
    stillSince_ = now();
}

InSituReveal::~InSituReveal() {
    *alive_ = false;
    if (timer_) {
        deps_.timers->cancel(*timer_);
    }
    if (peekPending_) {
        deps_.timers->cancel(*peekPending_);
    }
    if (tap_ && deps_.unsubscribe) {
        deps_.unsubscribe(*tap_);
    }
}

double InSituReveal::now() const {
    return std::chrono::duration<double>(deps_.timers->clock()).count();
}

double InSituReveal::fade(double since, double over, double at) const {
    const double half = over * 0.5;
    return clamp(1 - (at - since - half) / std::max(half, 0.01));
}

double InSituReveal::distance(const QRectF& a, const QRectF& b) {
    const double dx = std::max({0.0, b.left() - a.right(), a.left() - b.right()});
    const double dy = std::max({0.0, b.top() - a.bottom(), a.top() - b.bottom()});
    return std::hypot(dx, dy);
}

void InSituReveal::start() {
    if (timer_) {
        return;
    }
    arm();
    if (deps_.subscribe) {
        // The listener's thread passes on the facts alone, to the GUI thread, while this lives.
        QPointer<InSituReveal> self(this);
        auto alive = alive_;
        tap_ = deps_.subscribe([self, alive](const Heard& event) {
            if (!*alive) {
                return;
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, event] {
                    if (self) {
                        self->heard(event);
                    }
                },
                Qt::QueuedConnection);
        });
    }
    step();
}

void InSituReveal::arm() {
    QPointer<InSituReveal> self(this);
    timer_ = deps_.timers->start(seconds(tick), [self] {
        if (self && self->timer_) {
            self->arm();
            self->step();
        }
    });
}

void InSituReveal::stop() {
    if (timer_) {
        deps_.timers->cancel(*timer_);
        timer_.reset();
    }
    if (tap_) {
        if (deps_.unsubscribe) {
            deps_.unsubscribe(*tap_);
        }
        tap_.reset();
    }
    pauses_.clear();
    activity_.clear();
    if (peekPending_) {
        deps_.timers->cancel(*peekPending_);
        peekPending_.reset();
    }
    peekKeyDown_ = false;
    state_.setPeeking(false);
    state_.setLevels({});
    state_.setSpots({});
}

void InSituReveal::step() {
    const double at = now();
    const QPointF pointer = deps_.pointer();
    // A radius or linger of 0 is kept as stored: the divisions below stay finite.
    const double r = settings_.radius();
    const double half = r * 0.5;
    const double activityLinger = std::max(settings_.activityLinger(), 0.01);
    const QRectF here(pointer, QSizeF(0, 0));

    if (lastPointer_ && distance(QRectF(*lastPointer_, QSizeF()), here) > stillDistance) {
        stillSince_ = at;
    }
    lastPointer_ = pointer;

    if (settings_.listensDwell() && at - stillSince_ >= settings_.dwellDelay()) {
        const bool near = std::any_of(pauses_.begin(), pauses_.end(), [&](const Pause& p) {
            return distance(QRectF(p.at, QSizeF()), here) < half;
        });
        if (!near) {
            pauses_.push_back({pointer, at});
        }
    }
    for (auto& p : pauses_) {
        if (distance(QRectF(p.at, QSizeF()), here) <= r) {
            p.near = at;
        }
    }
    std::erase_if(pauses_, [&](const Pause& p) { return at - p.near > settings_.dwellLinger(); });
    std::erase_if(activity_,
                  [&](const Activity& a) { return at - a.at > settings_.activityLinger(); });

    std::map<ID, double> levels;
    const auto& hover = state_.markHoverID();
    const auto& hovered = state_.hoveredID();
    for (const auto& mark : marks()) {
        double level = settings_.resting();
        if (state_.peeking() || settings_.listensAlways()) {
            level = 1;
        } else {
            if (level < 1 && settings_.listensProximity()) {
                const double d = distance(mark.bounds, here);
                level = std::max(level, clamp(1 - (d - half) / std::max(half, 0.01)));
            }
            if (level < 1 && settings_.listensDwell()) {
                for (const auto& p : pauses_) {
                    if (distance(mark.bounds, QRectF(p.at, QSizeF())) <= r) {
                        level = std::max(level, fade(p.near, settings_.dwellLinger(), at));
                    }
                }
            }
            if (level < 1 && settings_.listensActivity()) {
                double sum = 0;
                for (const auto& a : activity_) {
                    if (distance(mark.bounds, a.rect) <= r) {
                        sum += a.weight * (1 - (at - a.at) / activityLinger);
                    }
                }
                level = std::max(level, clamp(sum));
            }
        }
        if (settings_.holdsOnMark() &&
            ((hover && *hover == mark.id) || (hovered && *hovered == mark.id))) {
            level = 1;
        }
        levels[mark.id] = step50(std::isfinite(level) ? level : 0);
    }
    if (levels != state_.levels()) {
        state_.setLevels(std::move(levels));
        if (onChange) {
            onChange();
        }
    }

    if (settings_.showsListeners()) {
        std::vector<InSituListenerSpot> spots;
        int id = 0;
        using Kind = InSituListenerSpot::Kind;
        if (settings_.listensProximity()) {
            spots.push_back({id++, Kind::pointer, square(pointer, r), 1});
        }
        if (settings_.listensDwell()) {
            for (const auto& p : pauses_) {
                spots.push_back({id++, Kind::pause, square(p.at, r),
                                 fade(p.near, settings_.dwellLinger(), at)});
            }
        }
        if (settings_.listensActivity()) {
            for (const auto& a : activity_) {
                spots.push_back({id++, a.selection ? Kind::selection : Kind::click,
                                 a.rect.adjusted(-r, -r, r, r), 1 - (at - a.at) / activityLinger});
            }
        }
        if (spots != state_.spots()) {
            state_.setSpots(std::move(spots));
        }
    } else if (!state_.spots().empty()) {
        state_.setSpots({});
    }
}

void InSituReveal::heard(const Heard& event) {
    switch (event.type) {
    case InputEventType::leftMouseDown:
    case InputEventType::rightMouseDown:
        cancelPeek();
        mouseDown_ = event.at;
        dragged_ = false;
        break;
    case InputEventType::leftMouseUp:
        if (settings_.isOn() && settings_.listensActivity()) {
            if (!dragged_ || !mouseDown_) {
                activity_.push_back({QRectF(event.at, QSizeF()), now(), clickWeight, false});
            } else {
                const QPointF a = *mouseDown_;
                const QPointF b = event.at;
                const QRectF rect(std::min(a.x(), b.x()), std::min(a.y(), b.y()),
                                  std::abs(a.x() - b.x()),
                                  std::max(selectionHeight, std::abs(a.y() - b.y())));
                activity_.push_back({rect, now(), 1.0, true});
            }
            if (activity_.size() > activityLimit) {
                activity_.erase(activity_.begin(),
                                activity_.begin() + long(activity_.size() - activityLimit));
            }
        }
        mouseDown_.reset();
        break;
    case InputEventType::leftMouseDragged:
        if (mouseDown_ &&
            distance(QRectF(*mouseDown_, QSizeF()), QRectF(event.at, QSizeF())) > dragDistance) {
            dragged_ = true;
        }
        break;
    case InputEventType::keyDown:
        cancelPeek();
        break;
    case InputEventType::flagsChanged:
        flagsChanged(event.flags);
        break;
    default:
        break;
    }
}

void InSituReveal::flagsChanged(std::uint64_t flags) {
    if (!settings_.isOn()) {
        return;
    }
    if ((flags & peekMask) != mods::shift) {
        peekKeyDown_ = false;
        cancelPeek();
        return;
    }
    if (peekKeyDown_) {
        return;
    }
    peekKeyDown_ = true;
    if (peekPending_) {
        deps_.timers->cancel(*peekPending_);
    }
    QPointer<InSituReveal> self(this);
    peekPending_ = deps_.timers->start(seconds(peekHold), [self] {
        if (self) {
            self->peekPending_.reset();
            if (self->peekKeyDown_) {
                self->setPeeking(true);
            }
        }
    });
}

void InSituReveal::cancelPeek() {
    if (peekPending_) {
        deps_.timers->cancel(*peekPending_);
        peekPending_.reset();
    }
    if (state_.peeking()) {
        setPeeking(false);
    }
}

void InSituReveal::setPeeking(bool peeking) {
    if (state_.peeking() == peeking) {
        return;
    }
    state_.setPeeking(peeking);
    if (deps_.peeked) {
        deps_.peeked(peeking);
    }
    step();
    if (onChange) {
        onChange();
    }
}

} // namespace torvane::insitu

#include "moc_InSituReveal.cpp" // NOLINT(bugprone-suspicious-include)
