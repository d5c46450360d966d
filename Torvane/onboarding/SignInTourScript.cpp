#include "SignInTourScript.h"

#include "Torvane/overlays/cards/InteractionOverlayContent.h"
#include "Torvane/overlays/cards/OverlayTypography.h"
#include "Torvane/overlays/pointer/CursorBackgroundContrast.h"

#include <QLoggingCategory>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace torvane::onboarding {

namespace {

Q_LOGGING_CATEGORY(tourLog, "torvane.onboarding")

runtime::TimerSource::Duration tourSeconds(double s) {
    return std::chrono::duration_cast<runtime::TimerSource::Duration>(
        std::chrono::duration<double>(s));
}

} // namespace

SignInTourScript::SignInTourScript(QObject* parent)
    : QObject(parent)
    , clicks_(new demos::DemoClicks(this))
    , contrast_(new overlays::CursorBackgroundContrast(this)) {
    // The card's estimate is in the overlay fonts, so a new scale may move the stop points.
    connect(&overlays::OverlayTypography::shared(), &overlays::OverlayTypography::revisionChanged,
            this, &SignInTourScript::bumpLayout);
}

SignInTourScript::~SignInTourScript() {
    if (step_) {
        stepSource_->cancel(*step_);
    }
    for (const auto& [id, cleanUp] : cleanUps_) {
        cleanUp.source->cancel(cleanUp.timer);
    }
    contrast_->stop();
    lowerScale();
}

const std::vector<SignInBeat>& SignInTourScript::script() {
    static const std::vector<SignInBeat> beats{
        {QStringLiteral("Hi! I'm Torvane"), QStringLiteral("Hi! I'm Torvane."),
         QStringLiteral("I look at what you're working on, and when I find a time to help, I "
                        "show up right here, next to your cursor."),
         QPointF(0.06, 0.2)},
        {QStringLiteral("Sign in to begin"), QStringLiteral("Sign in to begin"),
         QStringLiteral("Click on the Sign in with Google button below, and we'll get started."),
         QPointF(0.52, 0.55)},
    };
    return beats;
}

double SignInTourScript::overlayWidth() {
    return overlays::InteractionDetailOverlayLayout::scrollerWidth + cardWidthBeyondScroller;
}

double SignInTourScript::cardHeight(const SignInBeat& beat) {
    using overlays::InteractionOverlayContent;
    const double title =
        beat.title ? InteractionOverlayContent::height(
                         *beat.title, InteractionOverlayContent::titleFont(1), estimateWidth)
                   : 0;
    const double text = InteractionOverlayContent::height(
        beat.message, InteractionOverlayContent::textFont(1), estimateWidth);
    const double content = (beat.title ? 3 : 0) + title + text + 11;
    return std::min(content, contentCap) + 25.5 + 3 + 6;
}

QPointF SignInTourScript::stopPoint(QPointF at, QSizeF size, double topClearance, double card) {
    const double s = tourScale;
    const double w = size.width();
    const double h = size.height();
    double x = at.x() * w;
    if (x <= 16) {
        x = 16;
    }
    // The right and bottom bounds win: a tour too small for the card puts the point left of 16
    // or above the clearance rather than let the card leave it.
    x = std::min(x, w - (overlayWidth() + 6) - 8 * s - 16);
    double y = at.y() * h;
    if (y <= topClearance) {
        y = topClearance;
    }
    y = std::min(y, h - card - 8 * s - 96);
    return {x, y};
}

QPointF SignInTourScript::stopPointOf(int index) const {
    const auto& beats = script();
    if (index < 0 || index >= static_cast<int>(beats.size())) {
        return {};
    }
    const SignInBeat& beat = beats[static_cast<std::size_t>(index)];
    return stopPoint(beat.at, size_, topClearance_, cardHeight(beat));
}

QPointF SignInTourScript::labelOrigin(QPointF pointer) {
    return pointer + QPointF(8 * tourScale, 8 * tourScale);
}

QPointF SignInTourScript::overlayOrigin(QPointF stop) {
    return stop + QPointF(8 * tourScale, 8 * tourScale);
}

QPointF SignInTourScript::imprintOrigin(QPointF stop) {
    return overlayOrigin(stop) + QPointF(3, 3);
}

QRectF SignInTourScript::ringFrame(QPointF click) {
    const double d = 30 * tourScale;
    return {click.x() - d / 2, click.y() - d / 2, d, d};
}

QRectF SignInTourScript::glyphFrame(QPointF click) {
    const double d = 28 * tourScale;
    return {click.x() - 14 * tourScale, click.y() - 15 * tourScale - 4 - d, d, d};
}

void SignInTourScript::setTopClearance(double clearance) {
    if (clearance == topClearance_) {
        return;
    }
    topClearance_ = clearance;
    bumpLayout();
}

void SignInTourScript::setSize(const QSizeF& size) {
    if (size == size_) {
        return;
    }
    size_ = size;
    // An open card moves to its stop point for the new size at once, the pointer by the same
    // offset; without one nothing moves, and the next glide aims for the new size.
    if (openBeat_ >= 0) {
        const QPointF origin = overlayOrigin(stopPointOf(openBeat_));
        const QPointF offset = origin - panelOrigin_;
        setPanelOrigin(origin);
        setCursor(cursor_ + offset, 0);
    }
    bumpLayout();
}

void SignInTourScript::bumpLayout() {
    ++layoutRevision_;
    emit layoutChanged();
}

void SignInTourScript::setReduceMotion(bool reduce) {
    if (reduce == reduceMotion_) {
        return;
    }
    reduceMotion_ = reduce;
    emit reduceMotionChanged();
    // Less motion asked for while the tour plays: it stops where it stands and goes blank.
    if (reduce && running_ && motionRead_) {
        blank();
    }
}

void SignInTourScript::setMotionKnown(bool known) {
    if (known == motionKnown_) {
        return;
    }
    motionKnown_ = known;
    emit reduceMotionChanged();
    start();
}

void SignInTourScript::setTimers(messages::OverlayTimers* timers) {
    if (timers == timers_) {
        return;
    }
    timers_ = timers;
    emit timersChanged();
    moveWaitingStep();
}

void SignInTourScript::setSession(OnboardingSession* session) {
    if (session == session_) {
        return;
    }
    session_ = session;
    emit timersChanged();
    moveWaitingStep();
}

void SignInTourScript::moveWaitingStep() {
    // A step already waiting (the view handed its timers in after it appeared) waits on the
    // new timers instead.
    if (step_ && source() != stepSource_) {
        stepSource_->cancel(*step_);
        step_.reset();
        wait(pendingSeconds_, pendingStep_);
    }
}

double SignInTourScript::speed() const {
    return session_ ? session_->tourSpeed() : 1;
}

std::shared_ptr<runtime::TimerSource> SignInTourScript::source() const {
    if (timers_) {
        return timers_->sharedSource();
    }
    if (session_ && session_->continuousTimers()) {
        return session_->continuousTimers();
    }
    return messages::OverlayTimers::continuous()->sharedSource();
}

QVariantList SignInTourScript::beatList() const {
    QVariantList list;
    for (const SignInBeat& beat : script()) {
        list << QVariantMap{{QStringLiteral("hint"), beat.hint},
                            {QStringLiteral("title"), beat.title.value_or(QString())},
                            {QStringLiteral("message"), beat.message}};
    }
    return list;
}

QString SignInTourScript::hintText() const {
    return hintBeat_ >= 0 ? script()[static_cast<std::size_t>(hintBeat_)].hint : QString();
}

void SignInTourScript::appear() {
    // A holder of its own: a tour replaced by the next one, or a scene that holds the scale too,
    // each put back only what they found.
    if (!scaleToken_) {
        scaleToken_ = overlays::OverlayTypography::shared().pushScale(tourScale);
    }
    if (running_) {
        return;
    }
    running_ = true;
    emit runningChanged();
    motionRead_ = false;
    start();
}

void SignInTourScript::start() {
    if (!running_ || motionRead_ || !motionKnown_) {
        return;
    }
    motionRead_ = true;
    if (reduceMotion_) {
        return;
    }
    wait(startDelay, &SignInTourScript::showPointer);
}

void SignInTourScript::blank() {
    if (step_) {
        stepSource_->cancel(*step_);
        step_.reset();
    }
    for (const auto& [id, cleanUp] : cleanUps_) {
        cleanUp.source->cancel(cleanUp.timer);
    }
    cleanUps_.clear();
    clicks_->clear();
    setClickGlyph(std::nullopt);
    setPressed(false);
    setHintBeat(-1);
    setOpenBeat(-1);
    setImprints({});
    if (showsCursor_) {
        showsCursor_ = false;
        emit showsCursorChanged();
    }
}

void SignInTourScript::disappear() {
    lowerScale();
    stopSampling();
    if (step_) {
        stepSource_->cancel(*step_);
        step_.reset();
    }
    if (running_) {
        running_ = false;
        emit runningChanged();
    }
}

void SignInTourScript::lowerScale() {
    if (!scaleToken_) {
        return;
    }
    overlays::OverlayTypography::shared().releaseScale(*scaleToken_);
    scaleToken_.reset();
}

void SignInTourScript::wait(double secs, Step next) {
    pendingSeconds_ = secs;
    pendingStep_ = next;
    stepSource_ = source();
    step_ = stepSource_->start(tourSeconds(secs / speed()), [this, next] {
        step_.reset();
        (this->*next)();
    });
}

void SignInTourScript::showPointer() {
    setCursor({-20, stopPointOf(0).y() + 0.2 * size_.height()}, 0);
    showsCursor_ = true;
    emit showsCursorChanged();
    beat_ = 0;
    isFirst_ = true;
    approach();
}

void SignInTourScript::approach() {
    const QPointF p = stopPointOf(static_cast<int>(beat_));
    const double duration = isFirst_ ? firstGlide : glide;
    setCursor(cursor_ + 0.75 * (p - cursor_), duration);
    wait(duration, &SignInTourScript::showLabel);
}

void SignInTourScript::showLabel() {
    setHintBeat(static_cast<int>(beat_));
    // Computed again: the tour may have changed size during the approach.
    setCursor(stopPointOf(static_cast<int>(beat_)), settle);
    wait(settle, &SignInTourScript::rest);
}

void SignInTourScript::rest() {
    wait(restBeforeClick, &SignInTourScript::press);
}

void SignInTourScript::press() {
    setPressed(true);
    clicks_->append({++nextClickId_, cursor_});
    setClickGlyph(cursor_);
    wait(pressHold, &SignInTourScript::release);
}

void SignInTourScript::release() {
    setPressed(false);
    cleanUp(nextClickId_, cursor_);
    setPanelOrigin(overlayOrigin(cursor_));
    setHintBeat(-1);
    setOpenBeat(static_cast<int>(beat_));
    wait(readingTime, &SignInTourScript::print);
}

void SignInTourScript::print() {
    QList<int> printed = imprints_;
    printed << static_cast<int>(beat_);
    setImprints(printed);
    setOpenBeat(-1);
    wait(betweenBeats, &SignInTourScript::nextBeat);
}

void SignInTourScript::nextBeat() {
    isFirst_ = false;
    if (beat_ + 1 < script().size()) {
        ++beat_;
        approach();
        return;
    }
    wait(beforeLoop, &SignInTourScript::loop);
}

void SignInTourScript::loop() {
    setImprints({});
    ++passes_;
    emit passesChanged();
    // Once only: by then every part of the tour has been made, and the log stays quiet after.
    if (passes_ == 1) {
        qCInfo(tourLog) << "[onboarding] the sign-in tour finished its first pass";
    }
    beat_ = 0;
    approach();
}

void SignInTourScript::cleanUp(quint64 clickId, QPointF at) {
    auto timers = source();
    const auto ringGone = timers->start(tourSeconds(ringLife / speed()), [this, clickId, at] {
        clicks_->remove(clickId);
        auto& entry = cleanUps_[clickId];
        entry.timer = entry.source->start(tourSeconds(glyphLinger / speed()), [this, clickId, at] {
            cleanUps_.erase(clickId);
            // A later click's glyph stays.
            if (clickGlyphAt_ && *clickGlyphAt_ == at) {
                setClickGlyph(std::nullopt);
            }
        });
    });
    cleanUps_[clickId] = {timers, ringGone};
}

void SignInTourScript::setCursor(QPointF to, double duration) {
    // A faster tour glides as much faster as it waits, so the pointer still ends each glide
    // where the next step starts.
    duration /= speed();
    if (to == cursor_ && duration == glideDuration_) {
        return;
    }
    // The duration first: the view's animation reads it when the target changes.
    glideDuration_ = duration;
    cursor_ = to;
    emit cursorChanged();
}

void SignInTourScript::setHintBeat(int beat) {
    if (beat == hintBeat_) {
        return;
    }
    hintBeat_ = beat;
    emit hintChanged();
}

void SignInTourScript::setOpenBeat(int beat) {
    if (beat == openBeat_) {
        return;
    }
    openBeat_ = beat;
    emit openBeatChanged();
}

void SignInTourScript::setPanelOrigin(QPointF origin) {
    if (origin == panelOrigin_) {
        return;
    }
    panelOrigin_ = origin;
    emit panelOriginChanged();
}

void SignInTourScript::setPressed(bool pressed) {
    if (pressed == isPressed_) {
        return;
    }
    isPressed_ = pressed;
    emit isPressedChanged();
}

void SignInTourScript::setClickGlyph(std::optional<QPointF> at) {
    if (at == clickGlyphAt_) {
        return;
    }
    clickGlyphAt_ = at;
    emit clickGlyphChanged();
}

void SignInTourScript::setImprints(QList<int> imprints) {
    if (imprints == imprints_) {
        return;
    }
    imprints_ = std::move(imprints);
    emit imprintsChanged();
}

void SignInTourScript::sampleLabel(QQuickItem* label) {
    if (!label || !label->window()) {
        stopSampling();
        return;
    }
    contrast_->start(label->window(), label->mapRectToScene(label->boundingRect()));
}

void SignInTourScript::stopSampling() {
    contrast_->stop();
}

} // namespace torvane::onboarding

#include "moc_SignInTourScript.cpp" // NOLINT(bugprone-suspicious-include)
