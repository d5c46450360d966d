#pragma once
// The one feedback store of the process: the request the feedback window shows (`current`) and
// how many times feedback was opened (`opened`). Every opener builds a FeedbackRequest and calls
// open(); the app brings up its feedback window on each change of `opened`, also when the same
// request is opened again. Nothing is saved. It also names the analytics that the feedback views
// report to (the process's own unless the app says otherwise).
//
// GUI thread only.

#include "Torvane/kit/FeedbackRequest.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstdint>

class QQmlEngine;
class QJSEngine;

namespace torvane::identity {
class NativeAnalytics;
}

namespace torvane::sharing {

class FeedbackRequests : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString currentID READ currentID NOTIFY currentChanged)
    Q_PROPERTY(qint64 opened READ opened NOTIFY openedChanged)
    // Feedback leaves the app as analytics events: links and prompts show only while analytics
    // is configured.
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)

public:
    // A store of its own (tests), reporting to `analytics` (the process's own when null); the
    // app uses shared(), which QML's singleton is as well: the store has no default
    // constructor, so that QML cannot make one of its own.
    explicit FeedbackRequests(identity::NativeAnalytics* analytics, QObject* parent = nullptr);

    static FeedbackRequests& shared();
    static FeedbackRequests* create(QQmlEngine*, QJSEngine*);

    const FeedbackRequest& current() const { return current_; }
    QString currentID() const { return QString::fromStdString(current_.id); }
    qint64 opened() const { return opened_; }
    // Makes `request` current, then counts one more opening.
    void open(FeedbackRequest request);
    // The same as assignments would: each notifies only on a change.
    void setCurrent(FeedbackRequest request);
    void setOpened(qint64 opened);

    identity::NativeAnalytics& analytics() const;
    void setAnalytics(identity::NativeAnalytics* analytics);
    bool available() const;

signals:
    void currentChanged();
    void openedChanged();
    void availableChanged();

private:
    void watchAnalytics();

    identity::NativeAnalytics* analytics_;
    // Counts the analytics set, so that a configuration of analytics no longer used is ignored.
    std::uint64_t analyticsGeneration_ = 0;
    FeedbackRequest current_;
    qint64 opened_ = 0;
};

} // namespace torvane::sharing
