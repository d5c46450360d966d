#include "Torvane/overlays/dock/CardCollapse.h"

#include "Torvane/runtime/ContinuousTimerSource.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <coroutine>

namespace torvane::overlays {

namespace {

// A wait on the collapse's timers. The timer always fires, so the collapse that awaits it always
// goes on: an owner that is gone by then only ends it early, never leaves its caller waiting.
struct CollapseWait {
    std::shared_ptr<runtime::TimerSource> timers;
    runtime::TimerSource::Duration delay;

    bool await_ready() const noexcept { return delay <= runtime::TimerSource::Duration::zero(); }
    void await_suspend(std::coroutine_handle<> h) const {
        timers->start(delay, [h] { h.resume(); });
    }
    void await_resume() const noexcept {}
};

double unitShare(double offset, double length) {
    const double share = offset / length;
    return std::isnan(share) ? 0 : std::clamp(share, 0.0, 1.0);
}

} // namespace

CardCollapse::CardCollapse(std::shared_ptr<runtime::TimerSource> timers, QObject* parent)
    : QObject(parent)
    , timers_(timers ? std::move(timers) : std::make_shared<runtime::ContinuousTimerSource>()) {}

QString CardCollapse::stageName() const {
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

QPointF CardCollapse::anchorOf(const QRectF& card, QPointF target) {
    return {unitShare(target.x() - card.left(), card.width()),
            unitShare(target.y() - card.top(), card.height())};
}

QCoro::Task<QPointF> CardCollapse::run(QString id, QRectF card, std::optional<QRectF> onto) {
    const QPointF target = onto ? onto->center() : card.center();
    setID(std::move(id));
    setAnchor(anchorOf(card, target));
    setButton(onto ? std::optional<double>(onto->width()) : std::nullopt);
    const bool straight = onto && onto->width() > straightShare * card.width();
    setStraight(straight);

    // The frame keeps the timers, which may outlive this object; a collapse whose owner went
    // away while it waited skips the steps that are left.
    // Each wait is a named awaiter: GCC 12 destroys a brace-initialised temporary inside
    // co_await twice, which would drop the timers' last reference early.
    auto timers = timers_;
    QPointer<CardCollapse> self(this);
    if (straight) {
        setStage(Stage::dot);
        CollapseWait wait{timers, whole};
        co_await wait;
    } else if (!onto) {
        setStage(Stage::collapsing);
        CollapseWait wait{timers, plainWait};
        co_await wait;
        if (self) {
            self->setStage(Stage::dot, std::chrono::duration<double>(plainEaseOut).count());
        }
        CollapseWait lastWait{timers, plainLastWait};
        co_await lastWait;
    } else {
        setStage(Stage::collapsing);
        CollapseWait wait{timers, ontoFirst};
        co_await wait;
        if (self) {
            self->setStage(Stage::dot);
        }
        CollapseWait restWait{timers, ontoRest};
        co_await restWait;
    }
    co_return target;
}

void CardCollapse::reset() {
    setID(std::nullopt);
    setStage(Stage::card);
    setButton(std::nullopt);
    setStraight(false);
}

void CardCollapse::setID(std::optional<QString> id) {
    if (id == id_) {
        return;
    }
    id_ = std::move(id);
    emit idChanged();
}

void CardCollapse::setStage(Stage stage, double easeOut) {
    if (stage == stage_) {
        return;
    }
    stage_ = stage;
    stageEaseOut_ = easeOut;
    emit stageChanged();
}

void CardCollapse::setAnchor(QPointF anchor) {
    if (anchor == anchor_) {
        return;
    }
    anchor_ = anchor;
    emit anchorChanged();
}

void CardCollapse::setButton(std::optional<double> button) {
    if (button == button_) {
        return;
    }
    button_ = button;
    emit buttonChanged();
}

void CardCollapse::setStraight(bool straight) {
    if (straight == straight_) {
        return;
    }
    straight_ = straight;
    emit straightChanged();
}

} // namespace torvane::overlays
