#include "Torvane/kit/FeedbackRequests.h"

#include "Torvane/identity/NativeAnalytics.h"

#include <QJSEngine>
#include <QPointer>

namespace torvane::sharing {

FeedbackRequests::FeedbackRequests(identity::NativeAnalytics* analytics, QObject* parent)
    : QObject(parent)
    , analytics_(analytics)
    // The window's request before anything was opened: feedback from the app menu.
    , current_(FeedbackRequest::Trigger::menu, std::nullopt, std::nullopt, std::nullopt,
               std::nullopt, "Kit/FeedbackRequests.cpp", __LINE__) {
    watchAnalytics();
}

FeedbackRequests& FeedbackRequests::shared() {
    static auto* store = new FeedbackRequests(nullptr);
    return *store;
}

FeedbackRequests* FeedbackRequests::create(QQmlEngine*, QJSEngine*) {
    auto* store = &shared();
    QJSEngine::setObjectOwnership(store, QJSEngine::CppOwnership);
    return store;
}

void FeedbackRequests::open(FeedbackRequest request) {
    setCurrent(std::move(request));
    setOpened(opened_ + 1);
}

void FeedbackRequests::setCurrent(FeedbackRequest request) {
    if (request == current_) {
        return;
    }
    current_ = std::move(request);
    emit currentChanged();
}

void FeedbackRequests::setOpened(qint64 opened) {
    if (opened == opened_) {
        return;
    }
    opened_ = opened;
    emit openedChanged();
}

identity::NativeAnalytics& FeedbackRequests::analytics() const {
    return analytics_ ? *analytics_ : identity::NativeAnalytics::shared();
}

void FeedbackRequests::setAnalytics(identity::NativeAnalytics* analytics) {
    if (analytics == analytics_) {
        return;
    }
    const bool was = available();
    analytics_ = analytics;
    watchAnalytics();
    if (available() != was) {
        emit availableChanged();
    }
}

bool FeedbackRequests::available() const {
    return analytics().configured();
}

void FeedbackRequests::watchAnalytics() {
    const auto generation = ++analyticsGeneration_;
    if (analytics().configured()) {
        return;
    }
    QPointer<FeedbackRequests> self(this);
    analytics().whenConfigured([self, generation] {
        if (self && self->analyticsGeneration_ == generation) {
            emit self->availableChanged();
        }
    });
}

} // namespace torvane::sharing

#include "moc_FeedbackRequests.cpp" // NOLINT(bugprone-suspicious-include)
