#include "Torvane/overlays/dock/CardCollapse.h"

#include "Torvane/core/AppTask.h"
#include "Torvane/runtime/ContinuousTimerSource.h"
#include "Torvane/runtime/TimerWait.h"

#include <algorithm>
#include <cmath>
#include <coroutine>

namespace torvane::overlays {

namespace {

double unitShare(double offset, double length) {
    const double share = offset / length;
    return std::isnan(share) ? 0 : std::clamp(share, 0.0, 1.0);
}

} // namespace

CardCollapse::CardCollapse(std::shared_ptr<runtime::TimerSource> timers, QObject* parent)
    : QObject(parent)
    , waits_(std::make_shared<runtime::ScopedTimerSource>(
          timers ? std::move(timers) : std::make_shared<runtime::ContinuousTimerSource>())) {}

CardCollapse::~CardCollapse() {
    waits_->end();
}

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

    // A collapse that goes while it waits ends its waits with the cancellation: the run skips
    // the steps that are left and returns at once, never leaving its caller waiting nor its frame
    // on a timer that may never fire. So every wait that resumes normally finds this object.
    // Each wait is a named awaiter: GCC 12 destroys a brace-initialised temporary inside
    // co_await twice, which would drop the timers' last reference early.
    auto timers = waits_;
    try {
        if (straight) {
            setStage(Stage::dot);
            runtime::TimerWait wait{timers, whole};
            co_await wait;
        } else if (!onto) {
            setStage(Stage::collapsing);
            runtime::TimerWait wait{timers, plainWait};
            co_await wait;
            setStage(Stage::dot, std::chrono::duration<double>(plainEaseOut).count());
            runtime::TimerWait lastWait{timers, plainLastWait};
            co_await lastWait;
        } else {
            setStage(Stage::collapsing);
            runtime::TimerWait wait{timers, ontoFirst};
            co_await wait;
            setStage(Stage::dot);
            runtime::TimerWait restWait{timers, ontoRest};
            co_await restWait;
        }
    } catch (const identity::TaskCancelled&) {
        // Gone meanwhile: nothing of it is left to move.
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

#include "moc_CardCollapse.cpp" // NOLINT(bugprone-suspicious-include)
