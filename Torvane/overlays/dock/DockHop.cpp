#include "Torvane/overlays/dock/DockHop.h"

#include "Torvane/kit/Theme.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/dock/CardCollapse.h"
#include "Torvane/runtime/TimerWait.h"
#include "platform/cursor/CursorDesktop.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <coroutine>

namespace torvane::overlays {

namespace {

using Duration = runtime::TimerSource::Duration;

double hopSeconds(Duration d) {
    return std::chrono::duration<double>(d).count();
}

Duration toDuration(DockHop::Seconds s) {
    return std::chrono::duration_cast<Duration>(s);
}

bool screenContains(const platform::cursor::Rect& frame, QPointF p) {
    return p.x() >= frame.minX() && p.x() < frame.maxX() && p.y() >= frame.minY() &&
           p.y() < frame.maxY();
}

bool screenMeets(const platform::cursor::Rect& frame, const QRectF& box) {
    return QRectF(frame.x, frame.y, frame.width, frame.height).intersects(box);
}

// The dot as the rail's rows draw a chat: a solid dot for a filling hop, the running circle for
// the others, inside a thin black ring; a filled dot casts a soft shadow. Drawn in the 24 pt
// window, centred.
void paintDot(QPainter& painter, bool filled) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c(DockHop::viewSize / 2, DockHop::viewSize / 2);
    const QColor foreground = messages::Theme::shared().foreground();
    if (filled) {
        // The shadow: black at 0.35, 1.5 pt soft around the ring.
        for (int i = 3; i >= 1; --i) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, int(255 * 0.35 / 3)));
            painter.drawEllipse(c, 8.75 + 0.5 * i, 8.75 + 0.5 * i);
        }
    }
    // The ring: 1.5 pt inside a 17.5 pt circle.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1.5));
    painter.drawEllipse(c, 8.75 - 0.75, 8.75 - 0.75);
    // The symbol, a circle about as wide as a 14 pt glyph's.
    const double r = 6.0;
    if (filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(foreground);
        painter.drawEllipse(c, r, r);
        return;
    }
    // The running circle: an outline half filled in. It stands still: a flight is too short
    // for its pulse, and a redraw per move would cost more than the move.
    QColor pulse = foreground;
    pulse.setAlphaF(0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pulse);
    painter.drawEllipse(c, r - 1, r - 1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(foreground, 1.5));
    painter.drawEllipse(c, r - 0.75, r - 0.75);
}

} // namespace

DockHop::DockHop(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , desktop_(dependencies.desktop)
    , timers_(dependencies.timers ? std::move(dependencies.timers)
                                  : std::make_shared<runtime::SystemTimerSource>())
    , waits_(std::make_shared<runtime::ScopedTimerSource>(timers_)) {}

static_assert(DockHop::defaultDotLevel == InteractionOverlayPanel::aboveDraggingLevel);

DockHop::~DockHop() {
    cancelTimers();
    waits_->end();
    if (stackToken_) {
        InteractionOverlayPanel::removeStackedWindow(*stackToken_);
    }
    if (panel_) {
        panel_->orderOut();
    }
}

void DockHop::cancel(runtime::TimerSource& timers,
                     std::optional<runtime::TimerSource::TimerId>& id) {
    if (id) {
        timers.cancel(*id);
        id.reset();
    }
}

void DockHop::cancelTimers() {
    cancel(*timers_, moveTimer_);
    cancel(*timers_, waitTimer_);
    cancel(*timers_, fadeTimer_);
    cancel(*timers_, chatTimer_);
}

void DockHop::setDotLevel(std::optional<int> level) {
    if (level == dotLevel_) {
        return;
    }
    dotLevel_ = level;
    if (stackToken_) {
        InteractionOverlayPanel::setStackedLevel(*stackToken_, dotLevel_.value_or(defaultDotLevel));
    }
    if (panel_ && panel_->isVisible()) {
        panel_->setLevel(dotLevel_.value_or(defaultDotLevel));
        panel_->orderFront();
    }
}

void DockHop::setKey(std::optional<std::string> key) {
    const bool wasBusy = key_.has_value();
    key_ = std::move(key);
    if (wasBusy != key_.has_value()) {
        emit isBusyChanged();
    }
}

bool DockHop::begin(const std::string& key, std::optional<std::string> chatID, bool fills) {
    if (key_) {
        return false;
    }
    fills_ = fills;
    waitsForRow_ = !chatID.has_value();
    isShown_ = false;
    isHopping_ = false;
    isHolding_ = false;
    next_.reset();
    landing_.reset();
    flight_.reset();
    chatNamed_ = chatID.has_value();
    ++generation_;
    setKey(key);
    armChatWait();
    if (chatID && onArrival) {
        onArrival(*chatID, fills);
    }
    return true;
}

void DockHop::armChatWait() {
    cancel(*timers_, chatTimer_);
    if (chatNamed_ || !key_) {
        return;
    }
    chatTimer_ = timers_->start(toDuration(chatWait), [this, key = *key_] {
        chatTimer_.reset();
        chatWaitEnded(key);
    });
}

void DockHop::chatWaitEnded(const std::string& key) {
    if (key_ != key || chatNamed_ || isHopping_) {
        return;
    }
    if (isShown_) {
        fade(key);
    } else {
        // Nothing is drawn yet: free the hop at once; a late show finds another key.
        end(false);
    }
}

bool DockHop::send(const std::string& key, CardCollapse& collapse, QRectF card,
                   std::optional<QRectF> onto, std::optional<std::string> chatID, bool fills,
                   std::function<void()> close) {
    if (!begin(key, chatID, fills)) {
        return false;
    }
    if (chatID) {
        // Queued: the dot is not shown yet.
        hop(key, *chatID);
    }
    sendSequence(key, collapse, card, onto, std::move(close), generation_);
    return true;
}

QCoro::Task<void> DockHop::sendSequence(std::string key, CardCollapse& collapse, QRectF card,
                                        std::optional<QRectF> onto, std::function<void()> close,
                                        std::uint64_t generation) {
    QPointer<DockHop> self(this);
    QPointer<CardCollapse> held(&collapse);
    const auto timers = waits_;
    const QPointF target = co_await collapse.run(QString::fromStdString(key), card, onto);
    // A hop that ended meanwhile (its chat never came) leaves the dot alone; the card still
    // closes and comes back whole.
    const bool current = self && self->generation_ == generation;
    if (current) {
        self->show(key, target, false);
    }
    // A hop that goes meanwhile ends this wait, and the sequence with it: what it would close
    // goes with the session that held them both.
    runtime::TimerWait wait{timers, toDuration(closeDelay)};
    co_await wait;
    if (close) {
        close();
    }
    if (held) {
        held->reset();
    }
    if (self && self->generation_ == generation) {
        self->depart(key);
    }
}

void DockHop::show(const std::string& key, QPointF at, bool departs) {
    if (key_ != key || isShown_) {
        return;
    }
    if (next_ && next_->kind == NextKind::fade) {
        end(false);
        return;
    }
    at_ = at;
    if (desktop_) {
        const auto screens = desktop_->screens();
        const bool onScreen =
            std::any_of(screens.begin(), screens.end(),
                        [&](const auto& s) { return screenContains(s.frame, at); }) ||
            desktop_->mainScreen().has_value();
        if (onScreen) {
            bringUp();
        }
    }
    isShown_ = true;
    isHolding_ = !departs;
    if (departs && next_ && next_->kind == NextKind::hop) {
        const std::string chatID = next_->chatID;
        hop(key, chatID);
    }
}

void DockHop::depart(const std::string& key) {
    if (key_ != key || !isShown_ || !isHolding_) {
        return;
    }
    isHolding_ = false;
    if (next_ && next_->kind == NextKind::hop) {
        const std::string chatID = next_->chatID;
        hop(key, chatID);
    }
}

void DockHop::hop(const std::string& key, const std::string& chatID) {
    // A fading dot is ending its hop: nothing sends it anywhere any more.
    if (key_ != key || isHopping_ || fadeTimer_) {
        return;
    }
    chatNamed_ = true;
    cancel(*timers_, chatTimer_);
    if (isShown_ && !isHolding_) {
        next_.reset();
        isHopping_ = true;
        startHop(chatID);
    } else {
        next_ = Next{NextKind::hop, chatID};
    }
}

void DockHop::fade(const std::string& key) {
    if (key_ != key || isHopping_) {
        return;
    }
    if (!isShown_) {
        next_ = Next{NextKind::fade, {}};
        return;
    }
    if (fadeTimer_) {
        return;
    }
    cancel(*timers_, chatTimer_);
    const double from = panel_ && panel_->isVisible() ? panel_->alpha() : 0;
    stepFade(from, timers_->clock(), key);
}

void DockHop::stepFade(double from, Duration began, std::string key) {
    const double progress =
        std::min(1.0, hopSeconds(timers_->clock() - began) / fadeDuration.count());
    if (panel_ && panel_->isVisible()) {
        panel_->setAlpha(from * (1 - progress));
    }
    if (progress >= 1) {
        fadeTimer_.reset();
        if (key_ == key) {
            end(false);
        }
        return;
    }
    fadeTimer_ = timers_->start(moveInterval, [this, from, began, key = std::move(key)] {
        fadeTimer_.reset();
        stepFade(from, began, key);
    });
}

void DockHop::startHop(std::string chatID) {
    if (waitsForRow_) {
        waitForRow(std::move(chatID), timers_->clock());
        return;
    }
    if (onArrival) {
        onArrival(chatID, fills_);
    }
    fly(chatID);
}

void DockHop::waitForRow(std::string chatID, Duration started) {
    const bool found = dockLanding && dockLanding(chatID).has_value();
    const bool hidden = !isDockShown || !isDockShown();
    const bool late = timers_->clock() - started >= toDuration(rowWait);
    if (!found && !hidden && !late) {
        waitTimer_ = timers_->start(toDuration(rowPoll), [this, chatID, started]() mutable {
            waitTimer_.reset();
            waitForRow(std::move(chatID), started);
        });
        return;
    }
    if (onArrival) {
        onArrival(chatID, fills_);
    }
    if (key_ && isHopping_) {
        fly(chatID);
    }
}

void DockHop::fly(const std::string& chatID) {
    landing_ = dockLanding ? dockLanding(chatID) : std::nullopt;
    flight_ = Flight{at_, chatID, timers_->clock(), {}, 0, 0.2, 0};
    aim();
    scheduleMove();
}

QPointF DockHop::point(QPointF from, QPointF to, double t) {
    const double e = t < 0.5 ? 4 * t * t * t : 1 - std::pow(2 - 2 * t, 3) / 2;
    const QPointF control((from.x() + to.x()) / 2, std::min(from.y(), to.y()) - arc);
    return (1 - e) * (1 - e) * from + 2 * e * (1 - e) * control + e * e * to;
}

std::vector<QPointF> DockHop::path(QPointF from, QPointF to) {
    std::vector<QPointF> samples;
    samples.reserve(steps + 1);
    for (int i = 0; i <= steps; ++i) {
        samples.push_back(point(from, to, double(i) / steps));
    }
    return samples;
}

void DockHop::aim() {
    auto& flight = *flight_;
    const QPointF target = landing_ ? landing_->center : flight.from;
    flight.finalOpacity = landing_ ? landing_->opacity : 0;
    flight.fadeShare = landing_ ? 0.35 : 0.2;
    // Without a landing the dot fades where it is: the arc onto its own start would bob it up
    // 30 pt and back.
    flight.samples =
        landing_ ? path(flight.from, target) : std::vector<QPointF>(steps + 1, flight.from);
    ++aimCount_;
    if (!desktop_ || (panel_ && panel_->isVisible())) {
        return;
    }
    // A dot shown where no screen is comes up once its path crosses one.
    double minX = flight.samples[0].x(), maxX = minX, minY = flight.samples[0].y(), maxY = minY;
    for (const auto& p : flight.samples) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    const QRectF box(minX - 24, minY - 24, maxX - minX + 48, maxY - minY + 48);
    const auto screens = desktop_->screens();
    if (std::any_of(screens.begin(), screens.end(),
                    [&](const auto& s) { return screenMeets(s.frame, box); })) {
        bringUp();
    }
}

void DockHop::scheduleMove() {
    moveTimer_ = timers_->start(moveInterval, [this] {
        moveTimer_.reset();
        if (tick() && flight_ && !moveTimer_) {
            scheduleMove();
        }
    });
}

bool DockHop::tick() {
    if (!flight_) {
        return false;
    }
    auto& flight = *flight_;
    ++flight.moves;
    if (flight.moves % movesPerLandingCheck == 0 && dockLanding) {
        // No answer leaves the last landing in place.
        const auto now = dockLanding(flight.chatID);
        if (now && now != landing_) {
            landing_ = now;
            aim();
        }
    }
    const double elapsed = hopSeconds(timers_->clock() - flight.began);
    const double phase = std::clamp(elapsed / hopDuration.count(), 0.0, 1.0);
    if (panel_ && panel_->isVisible()) {
        const double index = phase * steps;
        const int i = std::min(int(index), steps - 1);
        const double f = index - i;
        const QPointF p = flight.samples[i] * (1 - f) + flight.samples[i + 1] * f;
        const double fadeStart = 1 - flight.fadeShare;
        const double opacity = phase <= fadeStart ? 1
                                                  : 1 + (flight.finalOpacity - 1) *
                                                            (phase - fadeStart) / flight.fadeShare;
        place(p, opacity);
    }
    if (elapsed >= hopDuration.count()) {
        end(landing_.has_value());
        return false;
    }
    return true;
}

bool DockHop::ensurePanel() {
    if (panel_) {
        return true;
    }
    if (!desktop_ || !desktop_->canPresent()) {
        return false;
    }
    panel_ = desktop_->makePanel({viewSize, viewSize},
                                 [this](QPainter& painter) { paintDot(painter, drawsFilled_); });
    if (!panel_) {
        return false;
    }
    // X11 has no levels: the overlay panels' restack raises the shown dot after every panel of
    // its level or below.
    stackToken_ = InteractionOverlayPanel::addStackedWindow({dotLevel_.value_or(defaultDotLevel),
                                                             [this] { return panel_->isVisible(); },
                                                             [this] { panel_->orderFront(); }});
    return true;
}

void DockHop::bringUp() {
    if (!ensurePanel()) {
        return;
    }
    drawsFilled_ = fills_;
    place(at_, 1);
    panel_->setLevel(dotLevel_.value_or(defaultDotLevel));
    panel_->orderFront();
    panel_->setNeedsDisplay();
}

void DockHop::place(QPointF center, double opacity) {
    dotCenter_ = center;
    panel_->setOrigin(center.x() - viewSize / 2, center.y() - viewSize / 2);
    panel_->setAlpha(opacity);
}

void DockHop::end(bool landed) {
    cancelTimers();
    if (panel_) {
        panel_->orderOut();
    }
    flight_.reset();
    dotCenter_.reset();
    const bool filled = fills_;
    isShown_ = false;
    isHopping_ = false;
    isHolding_ = false;
    chatNamed_ = false;
    next_.reset();
    ++generation_;
    setKey(std::nullopt);
    if (onArrival) {
        onArrival(std::nullopt, filled && landed);
    }
}

bool DockHop::isDotVisible() const {
    return panel_ && panel_->isVisible();
}

std::optional<QPointF> DockHop::dotCenter() const {
    return isDotVisible() ? dotCenter_ : std::nullopt;
}

double DockHop::dotOpacity() const {
    return isDotVisible() ? panel_->alpha() : 0;
}

} // namespace torvane::overlays

#include "moc_DockHop.cpp" // NOLINT(bugprone-suspicious-include)
