#pragma once
// When the "Taking longer than usual?" prompt shows: once a wait has lasted `after` since the
// view came on screen, for as long as the wait goes on, while analytics is configured. The delay
// starts when the view comes on screen and is not restarted by changes of `after` or `waiting`;
// once passed it stays passed, so the prompt returns at once if the wait starts again. A view
// that leaves the screen before the delay ends starts a full delay when it comes back.
//
// GUI thread only.

#include "Torvane/kit/FeedbackRequests.h"
#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace torvane::sharing {

class SlowFeedbackState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // In milliseconds.
    Q_PROPERTY(int after READ after WRITE setAfter NOTIFY afterChanged)
    Q_PROPERTY(bool waiting READ waiting WRITE setWaiting NOTIFY shownChanged)
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY shownChanged)
    Q_PROPERTY(bool late READ late NOTIFY shownChanged)
    Q_PROPERTY(bool shows READ shows NOTIFY shownChanged)

public:
    explicit SlowFeedbackState(QObject* parent = nullptr);
    ~SlowFeedbackState() override;

    // The delay's time; real time unless a test sets its own before the view comes on screen.
    std::shared_ptr<runtime::TimerSource> timers;
    FeedbackRequests& store() const { return store_ ? *store_ : FeedbackRequests::shared(); }
    void setStore(FeedbackRequests* store);

    int after() const { return after_; }
    void setAfter(int after);
    bool waiting() const { return waiting_; }
    void setWaiting(bool waiting);
    bool onScreen() const { return onScreen_; }
    void setOnScreen(bool onScreen);
    bool late() const { return late_; }
    bool shows() const { return late_ && waiting_ && store().available(); }

signals:
    void afterChanged();
    void shownChanged();

private:
    void stopDelay();

    QPointer<FeedbackRequests> store_;
    QMetaObject::Connection availability_;
    int after_ = 30000;
    bool waiting_ = true;
    bool onScreen_ = false;
    bool late_ = false;
    std::optional<runtime::TimerSource::TimerId> delay_;
};

} // namespace torvane::sharing
