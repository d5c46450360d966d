#include "Torvane/runs/ExecutionsModel.h"

#include "Torvane/runs/RunsError.h"
#include "Torvane/runs/RunsText.h"
#include "Torvane/runtime/ModelCall.h"
#include "Torvane/runtime/RuntimeCalls.h"
#include "Torvane/runtime/RuntimeErrors.h"
#include "Torvane/runtime/TimerWait.h"
#include "platform/clock/Clock.h"

#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <chrono>
#include <coroutine>

namespace torvane::runs {

namespace {

using contracts::Execution;
using contracts::ExecutionsSnapshot;
using contracts::ExecutionStatus;

// Attention: E has just finished, after the snapshot it replaces showed it pending or running.
bool finishedNow(const Execution& e, const std::optional<ExecutionsSnapshot>& previous) {
    if (e.status != ExecutionStatus::succeeded && e.status != ExecutionStatus::failed) {
        return false;
    }
    if (!previous) {
        return false;
    }
    for (const auto& before : previous->executions) {
        if (before.chatId == e.chatId && before.id == e.id) {
            return contracts::isActive(before.status);
        }
    }
    return false;
}

} // namespace

ExecutionsModel::ExecutionsModel(runtime::RuntimeClient& runtime,
                                 identity::NativeAnalytics& analytics, Dependencies dependencies,
                                 QObject* parent)
    : QObject(parent)
    , runtime_(runtime)
    , analytics_(analytics)
    , deps_(std::move(dependencies)) {
    if (!deps_.timers) {
        deps_.timers = std::make_shared<runtime::SystemTimerSource>();
    }
    waits_ = std::make_shared<runtime::ScopedTimerSource>(deps_.timers);
    if (!deps_.appIsActive) {
        deps_.appIsActive = [] {
            return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
                   QGuiApplication::applicationState() == Qt::ApplicationActive;
        };
    }
}

ExecutionsModel::~ExecutionsModel() {
    waits_->end();
}

double ExecutionsModel::now() const {
    return deps_.now ? deps_.now() : platform::SystemClock::shared().now();
}

QCoro::Task<void> ExecutionsModel::pause(double seconds) {
    runtime::TimerWait wait{waits_, std::chrono::duration_cast<runtime::TimerSource::Duration>(
                                        std::chrono::duration<double>(seconds))};
    co_await wait;
}

std::optional<Execution>
ExecutionsModel::firstExecution(const std::optional<std::string>& chatID) const {
    if (!chatID) {
        return std::nullopt;
    }
    auto it = firstByChat_.find(*chatID);
    return it == firstByChat_.end() ? std::nullopt : std::optional(it->second);
}

void ExecutionsModel::write(std::optional<ExecutionsSnapshot> snapshot) {
    Q_ASSERT_X(QThread::currentThread() == thread(), Q_FUNC_INFO, "called off the GUI thread");
    auto previous = std::move(snapshot_);
    const bool changed = previous != snapshot;
    snapshot_ = std::move(snapshot);
    // Rebuilt on every write, equal or not, and before anyone hears of the change: a listener
    // reads the run of a chat from it.
    firstByChat_.clear();
    if (snapshot_) {
        for (const auto& e : snapshot_->executions) {
            firstByChat_.emplace(e.chatId, e);
        }
    }
    if (changed) {
        emit snapshotChanged();
    }
    emit indexChanged();
    if (onSnapshotChanged) {
        onSnapshotChanged();
    }
    if (!snapshot_) {
        return;
    }
    // A copy: a callback may write the snapshot again.
    const auto current = *snapshot_;
    for (const auto& e : current.executions) {
        if (finishedNow(e, previous) && onAttention) {
            onAttention(e);
        }
    }
}

void ExecutionsModel::apply(const runtime::RuntimeEvent& event) {
    const auto* updated = std::get_if<runtime::RuntimeEvent::ExecutionsUpdated>(&event.payload());
    if (!updated || (snapshot_ && *snapshot_ == updated->snapshot)) {
        return;
    }
    write(updated->snapshot);
}

identity::AppTask<void> ExecutionsModel::load() {
    QPointer<ExecutionsModel> self(this);
    setIsLoading(true);
    std::optional<std::optional<ExecutionsSnapshot>> reply;
    try {
        auto call = runtime::RuntimeCalls::executionsSnapshot(runtime_);
        reply = co_await call;
    } catch (...) {
        // Reported by the link's analytics; the snapshot stays.
    }
    if (!self) {
        co_return;
    }
    if (reply) {
        self->write(std::move(*reply));
    }
    self->setIsLoading(false);
}

void ExecutionsModel::reset() {
    write(std::nullopt);
    setIsLoading(false);
    inputDrafts_.clear();
    emit inputDraftsChanged();
    answeringRequestIDs_.clear();
    answerErrors_.clear();
    emit answerErrorsChanged();
    requestingAccessIDs_.clear();
    emit requestingAccessIDsChanged();
    openResultErrors_.clear();
    emit openResultErrorsChanged();
}

identity::AppTask<void> ExecutionsModel::answer(contracts::ExecutionInputRequest request,
                                                std::string chatID, std::string text) {
    if (!answeringRequestIDs_.insert(request.id).second) {
        co_return; // the first answer is still on its way
    }
    QPointer<ExecutionsModel> self(this);
    answerErrors_.erase(request.id);
    emit answerErrorsChanged();
    if (showAnswered) {
        showAnswered(request.id, chatID, true);
    }
    auto call = runtime::modelCall<contracts::ExecuteResult>([&] {
        return runtime::RuntimeCalls::executionsAnswerInput(
            runtime_, contracts::ExecutionInputAnswerParameters{text, chatID, request.id});
    });
    auto [result, failure] = co_await call;
    if (result && !result->accepted) {
        // A refusal reads as any other failure of the call.
        failure = runtime::describe(
            std::make_exception_ptr(ExecutionInputRefused(result->reason.value_or(notSentText))));
    }
    if (!self) {
        co_return;
    }
    self->answeringRequestIDs_.erase(request.id);
    if (failure) {
        if (self->showAnswered) {
            self->showAnswered(request.id, chatID, false);
        }
        self->answerErrors_[request.id] = *failure;
        emit self->answerErrorsChanged();
        co_return;
    }
    if (request.access == contracts::OperationPoint::browserUse) {
        // Only "Continue without access" answers a question that names an access: the user
        // went on without connecting the browser.
        std::optional<std::string> state;
        if (self->chromeState) {
            state = self->chromeState();
        }
        self->analytics_.capture("chrome_access_not_granted",
                                 {{"chatId", chatID}, {"state", state.value_or("unknown")}});
    }
    if (auto it = self->inputDrafts_.find(request.id);
        it != self->inputDrafts_.end() && it->second == text) {
        // A draft the user changed meanwhile stays.
        self->inputDrafts_.erase(it);
        emit self->inputDraftsChanged();
    }
}

identity::AppTask<void> ExecutionsModel::requestAccess(contracts::ExecutionInputRequest request) {
    if (!request.access || !requestingAccessIDs_.insert(request.id).second) {
        co_return;
    }
    emit requestingAccessIDsChanged();
    QPointer<ExecutionsModel> self(this);
    std::exception_ptr failure;
    try {
        auto call = runtime::RuntimeCalls::operationPointAccessRequest(
            runtime_, contracts::OperationPointParameters{*request.access});
        co_await call;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        self->requestingAccessIDs_.erase(request.id);
        emit self->requestingAccessIDsChanged();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

identity::AppTask<void> ExecutionsModel::openResult(contracts::Execution execution) {
    const std::string chatID = execution.chatId;
    if (!openingResults_.insert(chatID).second) {
        co_return;
    }
    emit openingResultsChanged();
    QPointer<ExecutionsModel> self(this);
    if (openResultErrors_.erase(chatID)) {
        emit openResultErrorsChanged();
    }
    auto call = runtime::modelCall<void>([&] {
        return runtime::RuntimeCalls::executionsOpenResult(runtime_,
                                                           contracts::ChatIDParameters{chatID});
    });
    auto [failure] = co_await call;
    if (self && !failure && execution.canOpen) {
        // The result opens in another app: the opening shows until that app is in front.
        const double repliedAt = self->now();
        for (;;) {
            const double since = self->now() - repliedAt;
            if (since >= openingLimit || (!self->deps_.appIsActive() && since >= openingMinimum)) {
                break;
            }
            auto paused = self->pause(openingPoll);
            co_await paused;
            if (!self) {
                co_return;
            }
        }
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        self->openResultErrors_[chatID] = *failure;
        emit self->openResultErrorsChanged();
    }
    self->openingResults_.erase(chatID);
    emit self->openingResultsChanged();
}

identity::AppTask<void> ExecutionsModel::rate(std::string chatID, std::string executionID,
                                              std::optional<bool> useful) {
    auto call = runtime::RuntimeCalls::executionsFeedback(
        runtime_, contracts::ExecutionFeedbackParameters{chatID, executionID, useful});
    co_await call;
}

void ExecutionsModel::setDraft(const std::string& requestID, const std::string& text) {
    inputDrafts_[requestID] = text;
    emit inputDraftsChanged();
}

void ExecutionsModel::setIsLoading(bool loading) {
    if (std::exchange(isLoading_, loading) != loading) {
        emit isLoadingChanged();
    }
}

bool ExecutionsModel::hasDraft(const QString& requestID) const {
    return inputDrafts_.contains(requestID.toStdString());
}

QString ExecutionsModel::draft(const QString& requestID) const {
    auto it = inputDrafts_.find(requestID.toStdString());
    return it == inputDrafts_.end() ? QString() : qtext(it->second);
}

void ExecutionsModel::setDraftText(const QString& requestID, const QString& text) {
    setDraft(requestID.toStdString(), text.toStdString());
}

QString ExecutionsModel::answerError(const QString& requestID) const {
    auto it = answerErrors_.find(requestID.toStdString());
    return it == answerErrors_.end() ? QString() : qtext(it->second);
}

bool ExecutionsModel::isRequestingAccess(const QString& requestID) const {
    return requestingAccessIDs_.contains(requestID.toStdString());
}

bool ExecutionsModel::isOpening(const QString& chatID) const {
    return openingResults_.contains(chatID.toStdString());
}

QString ExecutionsModel::openResultError(const QString& chatID) const {
    auto it = openResultErrors_.find(chatID.toStdString());
    return it == openResultErrors_.end() ? QString() : qtext(it->second);
}

} // namespace torvane::runs

#include "moc_ExecutionsModel.cpp" // NOLINT(bugprone-suspicious-include)
