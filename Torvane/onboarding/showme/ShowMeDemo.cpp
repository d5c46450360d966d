#include "Torvane/onboarding/showme/ShowMeDemo.h"

#include "platform/windows/DisplayScreens.h"

#include <QCoreApplication>
#include <QCursor>
#include <QLoggingCategory>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

Q_LOGGING_CATEGORY(lcShowMe, "torvane.showme")

namespace torvane::onboarding::showme {

ShowMeDemo::ShowMeDemo(Dependencies deps, QObject* parent)
    : QObject(parent)
    , deps_(std::move(deps)) {}

TourNote& ShowMeDemo::note() {
    if (!note_) {
        note_ = std::make_unique<TourNote>(TourNote::Dependencies{deps_.timers, deps_.random});
    }
    return *note_;
}

ShowMeDemo::~ShowMeDemo() {
    *alive_ = false;
    stopScript();
    panel_.reset();
}

QSize ShowMeDemo::panelSize(QSizeF frame) {
    const double w = std::min(std::clamp(frame.width() * 0.62, 920.0, 1280.0), frame.width());
    const double h = std::min(std::clamp(frame.height() * 0.7, 596.0, 900.0), frame.height());
    return {static_cast<int>(std::round(w)), static_cast<int>(std::round(h))};
}

void ShowMeDemo::stopScript() {
    if (auto run = std::exchange(run_, nullptr)) {
        run->stop();
    }
}

void ShowMeDemo::run(std::function<void()> docUp, std::function<void(bool)> done) {
    close();
    note().reset();
    std::weak_ptr<bool> alive = alive_;
    note().onContinue = [this, alive] {
        if (!alive.expired() && onContinue) {
            onContinue();
        }
    };
    open();
    // Transparent while the document scales in.
    if (panel_) {
        panel_->setShadow(false);
    }
    // Once, as soon as the panel is up; the action is not kept.
    if (const auto up = std::move(docUp)) {
        up();
    }
    run_ = std::make_shared<demos::DemoRun>(deps_.timers, deps_.speed);
    opening(run_, std::move(done));
}

QCoro::Task<> ShowMeDemo::opening(std::shared_ptr<demos::DemoRun> run,
                                  std::function<void(bool)> done) {
    std::weak_ptr<bool> alive = alive_;
    bool finished = false;
    try {
        note().setFaceShown(true);
        co_await run->pause(0.8);
        note().setFacePressed(true);
        co_await run->pause(0.15);
        note().setFacePressed(false);
        note().setOpened(true);
        note().setFaceLean(-0.4);
        co_await run->pause(0.3);
        note().setFaceLean(0);
        co_await run->pause(0.4);
        if (panel_) {
            panel_->setShadow(true);
        }
        const bool typed = co_await note().type(TourNote::halfway(), *run);
        if (typed) {
            co_await run->pause(0.35);
            note().setAwaitsContinue(true);
            finished = true;
        }
    } catch (const demos::DemoCancelled&) {
    }
    if (alive.expired()) {
        co_return;
    }
    if (run_ == run) {
        run_.reset();
    }
    if (finished) {
        if (done) {
            done(true);
        }
        co_return;
    }
    // A stopped opening reports afterwards, once whatever stopped it has finished.
    if (done) {
        QTimer::singleShot(0, this, [done] { done(false); });
    }
}

void ShowMeDemo::allowSelection(bool typingRest, std::function<void()> ready) {
    stopScript();
    if (!panel_) {
        note().reset();
        open();
    }
    note().setOpened(true);
    note().setAwaitsContinue(false);
    if (panel_) {
        panel_->setShadow(true);
    }
    note().handOff = handOff;
    std::weak_ptr<bool> alive = alive_;
    note().onSelected = [this, alive](const QString& text, int end) {
        if (!alive.expired()) {
            offer(text, end);
        }
    };
    note().onDeselected = [this, alive] {
        if (!alive.expired()) {
            withdraw();
        }
    };
    if (!typingRest) {
        note().setTyped(TourNote::length());
    }
    run_ = std::make_shared<demos::DemoRun>(deps_.timers, deps_.speed);
    stage(run_, std::move(ready));
}

QCoro::Task<> ShowMeDemo::stage(std::shared_ptr<demos::DemoRun> run, std::function<void()> ready) {
    std::weak_ptr<bool> alive = alive_;
    try {
        const bool typed = co_await note().type(TourNote::length(), *run);
        if (typed) {
            note().setFaceShown(false);
            note().setCommentsOpen(true);
            co_await run->pause(0.5);
            if (ready) {
                ready();
            }
            co_await run->pause(headsUp);
            note().setCommentIn(true);
            co_await run->pause(0.4);
            note().setSelectable(true);
        }
    } catch (const demos::DemoCancelled&) {
    }
    if (!alive.expired() && run_ == run) {
        run_.reset();
    }
}

void ShowMeDemo::close() {
    stopScript();
    // A document never made has nothing to put back.
    if (note_) {
        note_->setAwaitsContinue(false);
    }
    withdraw();
    if (panel_) {
        panel_.reset();
        emit panelChanged();
    }
    if (note_) {
        note_->setSelectable(false);
        note_->onSelected = nullptr;
        note_->onDeselected = nullptr;
    }
}

void ShowMeDemo::open() {
    std::optional<QRectF> frame;
    if (deps_.screens) {
        const QPointF at = deps_.pointer ? deps_.pointer() : QPointF(QCursor::pos());
        const auto screens = deps_.screens->screens();
        for (const auto& screen : screens) {
            const QRectF f(screen.frame.x, screen.frame.y, screen.frame.width, screen.frame.height);
            if (f.contains(at)) {
                const auto& v = screen.visibleFrame;
                frame = QRectF(v.x, v.y, v.width, v.height);
                break;
            }
        }
        if (!frame) {
            if (const auto main = deps_.screens->mainScreen()) {
                const auto& v = main->visibleFrame;
                frame = QRectF(v.x, v.y, v.width, v.height);
            }
        }
    }
    if (!frame) {
        frame = QRectF(QPointF(0, 0), note().size());
    }
    const QSize size = panelSize(frame->size());
    note().setSize(QSizeF(size));
    if (!deps_.makePanel) {
        return;
    }
    panel_ = deps_.makePanel(note());
    if (!panel_) {
        return;
    }
    const QPointF centre = frame->center();
    const QPoint topLeft(static_cast<int>(std::round(centre.x() - size.width() / 2.0)),
                         static_cast<int>(std::round(centre.y() - size.height() / 2.0)));
    panel_->place(QRect(topLeft, size));
    emit panelChanged();
}

void ShowMeDemo::offer(const QString& text, int endingAt) {
    if (!panel_ || !handOff) {
        return;
    }
    const auto stops = note().stops();
    const auto index =
        std::clamp<std::size_t>(std::size_t(std::max(endingAt, 0)), 0, stops.size() - 1);
    const QRect frame = panel_->frame();
    const QPointF at(frame.x() + stops[index], frame.y() + note().targetTop() + 9.5);
    insitu::InSituSelection selection;
    selection.pid =
        deps_.pid ? deps_.pid() : static_cast<std::int32_t>(QCoreApplication::applicationPid());
    selection.text = text.toStdString();
    selection.readOnly = true;
    offered_ = true;
    if (!handOff->offer(selection, at, panel_->level())) {
        // The comment stays selected; the button just does not come.
        offered_ = false;
        diagnostic_ = QStringLiteral("show-me: the hand-off could not start");
        qCInfo(lcShowMe, "show-me: the hand-off could not start");
    }
}

void ShowMeDemo::withdraw() {
    if (!offered_) {
        return;
    }
    offered_ = false;
    if (handOff) {
        handOff->end(false, QStringLiteral("withdrawn"));
    }
}

} // namespace torvane::onboarding::showme

#include "moc_ShowMeDemo.cpp" // NOLINT(bugprone-suspicious-include)
