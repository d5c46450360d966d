#include "Torvane/home/window/HomeSplitController.h"

#include <QMetaObject>
#include <algorithm>

namespace torvane::home {

HomeSplitController::HomeSplitController(QObject* parent)
    : HomeSplitController(HomeThreadPane::shared(), HomeZoom::shared(), parent) {}

HomeSplitController::HomeSplitController(HomeThreadPane& pane, HomeZoom& zoom, QObject* parent)
    : QObject(parent)
    , pane_(pane)
    , zoom_(zoom) {
    connect(&pane_, &HomeThreadPane::splitWidthChanged, this, &HomeSplitController::scheduleFollow);
    connect(&zoom_, &HomeZoom::scaleChanged, this, &HomeSplitController::scheduleFollow);
    logLeast_ = zoom_.scale() * 360;
    threadLeast_ = zoom_.scale() * 300;
    threadWidth_ = threadLeast_;
}

void HomeSplitController::setShowsChat(bool shows) {
    if (shows == showsChat_) {
        return;
    }
    // A thread that opens with the view is sized at its first layout.
    if (shows && threadCollapsed_ && width_ <= 0) {
        threadNeedsSizing_ = true;
    }
    showsChat_ = shows;
    emit showsChatChanged();
    scheduleFollow();
}

void HomeSplitController::setWidth(double width) {
    if (width == width_) {
        return;
    }
    width_ = width;
    emit widthChanged();
    emit layoutChanged();
    layout();
}

void HomeSplitController::scheduleFollow() {
    if (followQueued_) {
        return;
    }
    followQueued_ = true;
    QPointer<HomeSplitController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) {
                self->followQueued_ = false;
                self->follow();
            }
        },
        Qt::QueuedConnection);
}

void HomeSplitController::layout() {
    if (threadNeedsSizing_ && width_ > 0) {
        threadNeedsSizing_ = false;
        QPointer<HomeSplitController> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self) {
                    self->sizeThread();
                }
            },
            Qt::QueuedConnection);
    }
}

void HomeSplitController::follow() {
    const double z = zoom_.scale();
    const bool chat = showsChat_;
    const bool room = HomeThreadPane::hasRoom(pane_.splitWidth(), z);

    const double logLeastBefore = logLeast_;
    logLeast_ = z * 360;
    threadLeast_ = z * 300;

    const bool alone = chat && !room;
    const bool threadWasCollapsed = threadCollapsed_;
    bool logExpanded = false;
    if (logCollapsed_ && !alone) {
        logCollapsed_ = false;
        logExpanded = true;
    }
    threadCollapsed_ = !chat;
    if (alone) {
        logCollapsed_ = true;
        emit layoutChanged();
        return;
    }
    emit layoutChanged();
    if (!chat) {
        return;
    }
    if (threadWasCollapsed) {
        sizeThread();
        return;
    }
    if (logLeast_ != logLeastBefore || logExpanded) {
        threadNeedsSizing_ = true;
        layout();
    }
}

void HomeSplitController::sizeThread() {
    if (threadCollapsed_ || logCollapsed_) {
        return;
    }
    if (width_ <= 0) {
        threadNeedsSizing_ = true;
        return;
    }
    threadNeedsSizing_ = false;
    const double w = std::max(pane_.width(width_, logLeast_ + divider), threadLeast_);
    setThreadWidth(w);
}

void HomeSplitController::setThreadWidth(double width) {
    if (width == threadWidth_) {
        return;
    }
    threadWidth_ = width;
    emit layoutChanged();
}

double HomeSplitController::shownThreadWidth() const {
    if (threadCollapsed_) {
        return 0;
    }
    if (logCollapsed_) {
        return std::max(0.0, width_);
    }
    return std::max(threadLeast_, std::min(threadWidth_, width_ - divider - logLeast_));
}

double HomeSplitController::logWidth() const {
    if (logCollapsed_) {
        return 0;
    }
    if (threadCollapsed_) {
        return std::max(0.0, width_);
    }
    return std::max(0.0, width_ - divider - shownThreadWidth());
}

void HomeSplitController::beginDrag() {
    dragStart_ = dividerDraggable() ? std::optional<double>(shownThreadWidth()) : std::nullopt;
}

void HomeSplitController::dragTo(double x) {
    if (!dragStart_) {
        return;
    }
    const double most = width_ - divider - logLeast_;
    setThreadWidth(std::max(threadLeast_, std::min(width_ - divider - x, most)));
}

void HomeSplitController::endDrag() {
    if (!dragStart_) {
        return;
    }
    const double start = *dragStart_;
    dragStart_.reset();
    if (shownThreadWidth() != start) {
        saveThreadWidth();
    }
}

void HomeSplitController::saveThreadWidth() {
    if (threadCollapsed_ || logCollapsed_) {
        return;
    }
    pane_.resized(shownThreadWidth(), width_);
}

} // namespace torvane::home

#include "moc_HomeSplitController.cpp" // NOLINT(bugprone-suspicious-include)
