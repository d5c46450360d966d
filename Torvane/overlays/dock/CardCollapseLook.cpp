#include "Torvane/overlays/dock/CardCollapseLook.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace torvane::overlays {

namespace {

using Stage = CardCollapse::Stage;

// The y of the cubic Bézier timing curve through (0, 0), (x1, y1), (x2, y2), (1, 1) where its x
// is `x`.
double collapseTiming(double x1, double y1, double x2, double y2, double x) {
    const auto at = [](double a, double b, double u) {
        const double v = 1 - u;
        return 3 * v * v * u * a + 3 * v * u * u * b + u * u * u;
    };
    // x grows with u on these curves: halve the interval until it is tight.
    double lo = 0;
    double hi = 1;
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        (at(x1, x2, mid) < x ? lo : hi) = mid;
    }
    return at(y1, y2, (lo + hi) / 2);
}

// How far a spring let go from rest still is from its end, as a share of the way, at most.
constexpr double collapseSpringRest = 1e-3;

double secondsOf(std::chrono::nanoseconds d) {
    return std::chrono::duration<double>(d).count();
}

} // namespace

double CollapseCurve::progress(double t) const {
    if (kind == Kind::none || t <= 0) {
        return kind == Kind::none ? 1 : 0;
    }
    if (kind != Kind::spring) {
        if (t >= duration) {
            return 1;
        }
        const double x = t / duration;
        return kind == Kind::easeIn ? collapseTiming(0.42, 0, 1, 1, x)
                                    : collapseTiming(0, 0, 0.58, 1, x);
    }
    if (isOver(t)) {
        return 1;
    }
    // The damped oscillator of the app's springs (a mass of 1, k = ω², c = 2ζω), let go at rest
    // one unit from its target.
    const double w = 2 * std::numbers::pi / duration;
    const double z = dampingFraction;
    if (z >= 1) {
        return 1 - std::exp(-w * t) * (1 + w * t);
    }
    const double wd = w * std::sqrt(1 - z * z);
    return 1 - std::exp(-z * w * t) * (std::cos(wd * t) + z * w / wd * std::sin(wd * t));
}

bool CollapseCurve::isOver(double t) const {
    switch (kind) {
    case Kind::none:
        return true;
    case Kind::easeIn:
    case Kind::easeOut:
        return t >= duration;
    case Kind::spring: {
        const double w = 2 * std::numbers::pi / duration;
        const double z = std::min(dampingFraction, 1.0);
        const double spread = z < 1 ? 1 + z / std::sqrt(1 - z * z) : 1 + w * t;
        return std::exp(-z * w * t) * spread < collapseSpringRest;
    }
    }
    return true;
}

CardCollapseLook::CardCollapseLook(QObject* parent)
    : QObject(parent) {
    const auto rest = targets(Stage::card);
    for (int c = 0; c < channelCount; ++c) {
        motions_[c].from = motions_[c].to = rest[c];
    }
}

CardCollapseLook::~CardCollapseLook() {
    stopTicking();
}

void CardCollapseLook::setCollapse(CardCollapse* collapse) {
    if (collapse == collapse_) {
        return;
    }
    if (collapse_) {
        disconnect(collapse_, nullptr, this, nullptr);
    }
    collapse_ = collapse;
    if (collapse_) {
        for (auto signal :
             {&CardCollapse::idChanged, &CardCollapse::stageChanged, &CardCollapse::anchorChanged,
              &CardCollapse::buttonChanged, &CardCollapse::straightChanged}) {
            connect(collapse_, signal, this, &CardCollapseLook::follow);
        }
    }
    emit inputChanged();
    follow();
}

void CardCollapseLook::setCardID(const QVariant& id) {
    if (id == cardID_) {
        return;
    }
    cardID_ = id;
    emit inputChanged();
    follow();
}

void CardCollapseLook::setCornerRadius(const QVariant& radius) {
    if (radius == cornerRadius_) {
        return;
    }
    cornerRadius_ = radius;
    emit inputChanged();
    follow();
}

void CardCollapseLook::setSymbol(const QVariant& symbol) {
    if (symbol == symbol_) {
        return;
    }
    symbol_ = symbol;
    emit inputChanged();
    emit changed();
}

void CardCollapseLook::setIsActive(bool active) {
    if (active == isActive_) {
        return;
    }
    isActive_ = active;
    emit inputChanged();
    emit changed();
}

void CardCollapseLook::setZoom(double zoom) {
    if (zoom == zoom_) {
        return;
    }
    zoom_ = zoom;
    emit inputChanged();
    follow();
}

void CardCollapseLook::setWidth(double width) {
    if (width == width_) {
        return;
    }
    width_ = width;
    emit inputChanged();
    follow();
}

void CardCollapseLook::setHeight(double height) {
    if (height == height_) {
        return;
    }
    height_ = height;
    emit inputChanged();
    follow();
}

void CardCollapseLook::setTimers(messages::OverlayTimers* timers) {
    if (timers == timers_) {
        return;
    }
    // The running frame timer belongs to the old source.
    stopTicking();
    timers_ = timers;
    emit inputChanged();
    retarget(false);
}

QString CardCollapseLook::stageName() const {
    switch (stage_) {
    case Stage::card:
        return QStringLiteral("card");
    case Stage::collapsing:
        return QStringLiteral("collapsing");
    case Stage::dot:
        return QStringLiteral("dot");
    }
    return QStringLiteral("card");
}

QPointF CardCollapseLook::anchor() const {
    return collapse_ ? collapse_->anchor() : QPointF(0.5, 0.5);
}

QRectF CardCollapseLook::shape() const {
    const double w = value(widthChannel) * width_;
    const double h = value(heightChannel) * height_;
    return {value(centreXChannel) * width_ - w / 2, value(centreYChannel) * height_ - h / 2, w, h};
}

bool CardCollapseLook::tinted() const {
    return hasButton();
}

bool CardCollapseLook::drawsSymbol() const {
    return isActive_ && hasButton() && symbol_.isValid() && !symbol_.isNull() &&
           !symbol_.toString().isEmpty();
}

double CardCollapseLook::symbolSize() const {
    return collapse_ ? collapse_->buttonWidth() * 13 / 28 : 0;
}

CardCollapseLook::Stage CardCollapseLook::followedStage() const {
    if (!collapse_) {
        return Stage::card;
    }
    const bool keyed = cardID_.isValid() && !cardID_.isNull();
    if (keyed && (!collapse_->id() || *collapse_->id() != cardID_.toString())) {
        return Stage::card;
    }
    return collapse_->stage();
}

bool CardCollapseLook::hasButton() const {
    return collapse_ && collapse_->button().has_value();
}

double CardCollapseLook::first() const {
    const double whole = secondsOf(CardCollapse::whole);
    if (!hasButton() || collapse_->straight()) {
        return whole;
    }
    return secondsOf(CardCollapse::ontoFirst);
}

std::array<double, CardCollapseLook::channelCount> CardCollapseLook::targets(Stage stage) const {
    std::array<double, channelCount> t{};
    const bool active = stage != Stage::card;
    const bool button = hasButton();
    t[contentScaleChannel] = active ? scaleWhenActive : 1;
    t[contentOpacityChannel] = active ? 0 : 1;
    if (!active) {
        t[centreXChannel] = 0.5;
        t[centreYChannel] = 0.5;
        t[widthChannel] = 1;
        t[heightChannel] = 1;
        t[radiusChannel] = cornerRadius_.isValid() && !cornerRadius_.isNull()
                               ? cornerRadius_.toDouble()
                               : defaultCorner * zoom_;
    } else {
        const double side =
            stage == Stage::dot || !button ? DockHopTiming::dotSize : collapse_->buttonWidth();
        const QPointF a = anchor();
        t[centreXChannel] = a.x();
        t[centreYChannel] = a.y();
        t[widthChannel] = width_ > 0 ? side / width_ : 0;
        t[heightChannel] = height_ > 0 ? side / height_ : 0;
        t[radiusChannel] = side / 2;
    }
    t[tintChannel] = !button ? 0 : stage == Stage::dot ? 1 : stage == Stage::collapsing ? 0.2 : 0;
    t[ringChannel] = button && active ? 1 : 0;
    t[shadowChannel] = button && stage == Stage::dot ? 0.35 : 0;
    t[shapeOpacityChannel] = stage == Stage::collapsing || (button && stage == Stage::dot) ? 1 : 0;
    t[dotChannel] = stage == Stage::dot ? 1 : 0;
    t[symbolScaleChannel] = stage == Stage::dot ? 0.4 : 1;
    t[symbolOpacityChannel] = stage == Stage::collapsing ? 1 : 0;
    return t;
}

void CardCollapseLook::follow() {
    const Stage next = followedStage();
    if (next == stage_) {
        retarget(false);
        return;
    }
    at_ = now();
    const Stage previous = stage_;
    stage_ = next;
    const bool wasActive = previous != Stage::card;
    const bool active = next != Stage::card;
    const bool button = hasButton();
    const auto t = targets(next);

    // The content: scaled and faded in on the way out only.
    const CollapseCurve toActive =
        active && !wasActive ? CollapseCurve::easeIn(0.6 * first()) : CollapseCurve{};
    moveTo(contentScaleChannel, t[contentScaleChannel], toActive);
    moveTo(contentOpacityChannel, t[contentOpacityChannel],
           active && !wasActive ? CollapseCurve::easeIn(0.45 * first()) : CollapseCurve{});

    // The shape: springs into its target, then on to the dot.
    CollapseCurve shapeCurve;
    if (next == Stage::collapsing) {
        shapeCurve = CollapseCurve::spring(first(), button ? 0.88 : 0.82);
    } else if (next == Stage::dot && button) {
        shapeCurve =
            CollapseCurve::easeIn(collapse_->straight() ? secondsOf(CardCollapse::whole)
                                                        : secondsOf(CardCollapse::ontoRest));
    }
    for (Channel c : {centreXChannel, centreYChannel, widthChannel, heightChannel, radiusChannel,
                      tintChannel, ringChannel, shadowChannel}) {
        moveTo(c, t[c], shapeCurve);
    }

    // The shape's own opacity and the dot take what the stage change carries: the plain
    // collapse's ease-out into the dot, else nothing.
    const double carried = next == Stage::card || !collapse_ ? 0 : collapse_->stageEaseOut();
    const CollapseCurve carriedCurve =
        carried > 0 ? CollapseCurve::easeOut(carried) : CollapseCurve{};
    moveTo(shapeOpacityChannel, t[shapeOpacityChannel], carriedCurve);
    moveTo(dotChannel, t[dotChannel], carriedCurve);

    // The button's symbol shrinks away into the dot.
    const CollapseCurve symbolCurve =
        next == Stage::dot ? CollapseCurve::easeIn(0.12768) : CollapseCurve{};
    moveTo(symbolScaleChannel, t[symbolScaleChannel], symbolCurve);
    moveTo(symbolOpacityChannel, t[symbolOpacityChannel], symbolCurve);

    scheduleTick();
    emit changed();
}

void CardCollapseLook::retarget(bool animate) {
    // A change other than the stage (the card's size, the anchor of a new run) takes effect at
    // once: a running motion keeps its curve toward the new end, a resting value jumps there.
    at_ = now();
    const auto t = targets(stage_);
    bool moved = false;
    for (int c = 0; c < channelCount; ++c) {
        auto& m = motions_[c];
        if (m.to == t[c]) {
            continue;
        }
        moved = true;
        if (!animate && m.curve.isOver(secondsOf(at_ - m.began))) {
            m = Motion{t[c], t[c], CollapseCurve{}, at_};
        } else {
            m.to = t[c];
        }
    }
    scheduleTick();
    if (moved) {
        emit changed();
    }
}

void CardCollapseLook::moveTo(Channel channel, double to, CollapseCurve curve) {
    auto& m = motions_[channel];
    const double from = value(channel);
    m = Motion{curve.kind == CollapseCurve::Kind::none ? to : from, to, curve, at_};
}

double CardCollapseLook::value(Channel channel) const {
    const auto& m = motions_[channel];
    // Read at the clock's present time, so a value is right between frames as well.
    return m.from + (m.to - m.from) * m.curve.progress(secondsOf(now() - m.began));
}

void CardCollapseLook::tick() {
    timer_.reset();
    at_ = now();
    scheduleTick();
    emit changed();
}

bool CardCollapseLook::running() const {
    const auto t = now();
    return std::any_of(motions_.begin(), motions_.end(),
                       [t](const Motion& m) { return !m.curve.isOver(secondsOf(t - m.began)); });
}

void CardCollapseLook::scheduleTick() {
    if (!running()) {
        stopTicking();
        return;
    }
    if (timer_) {
        return;
    }
    timerSource_ = &source();
    timer_ = timerSource_->start(tickInterval, [this] { tick(); });
}

void CardCollapseLook::stopTicking() {
    if (timer_ && timerSource_) {
        timerSource_->cancel(*timer_);
    }
    timer_.reset();
}

runtime::TimerSource& CardCollapseLook::source() const {
    return (timers_ ? timers_ : messages::OverlayTimers::system())->source();
}

std::chrono::nanoseconds CardCollapseLook::now() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(source().clock());
}

} // namespace torvane::overlays

#include "moc_CardCollapseLook.cpp" // NOLINT(bugprone-suspicious-include)
