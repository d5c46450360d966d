#pragma once
// The app's mirror of the runtime host's executions (agent runs): the latest snapshot with a
// per-chat index, and what the user does with runs meanwhile: answers typed to a run's
// question, answers and access requests on their way, the failure text of answers and of
// result openings, and results being opened. It sends answers, access requests, result
// openings and ratings to the host, and tells the session when the snapshot was written and
// when a run that was pending or running has just finished.
//
// The answer, access and open-result calls carry fixed time-outs (the runtime calls'
// catalogue), so a host that never answers ends the call with its time-out text and frees the
// request's id for another try. A failed opening keeps its text per chat for the views.
//
// `hasSnapshot` notifies only on a real change of the snapshot; every write of it announces
// `indexChanged`. The maps and sets announce each insert and removal, also when nothing
// changed. GUI thread only.

#include "Torvane/contracts/ChatListRecords.h"
#include "Torvane/contracts/ExecutionRecords.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeEvent.h"
#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace torvane::runs {

class ExecutionsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The session owns the one executions model.")
    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY snapshotChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

public:
    // How the model waits and tells the time (tests drive both by hand), and whether this app
    // is the active application.
    struct Dependencies {
        std::shared_ptr<runtime::TimerSource> timers;
        std::function<double()> now;
        std::function<bool()> appIsActive;
    };

    // After a reply of "executions.openResult" for a run that can be opened, the opening state
    // lasts at least this long, then until the app is no longer active, and at most the limit.
    static constexpr double openingMinimum = 1.0;
    static constexpr double openingLimit = 10.0;
    static constexpr double openingPoll = 0.1;
    static constexpr const char* notSentText = "The answer was not sent.";

    ExecutionsModel(runtime::RuntimeClient& runtime, identity::NativeAnalytics& analytics,
                    Dependencies dependencies = {}, QObject* parent = nullptr);
    ~ExecutionsModel() override;

    // ---- set by the session ----
    std::function<void()> onSnapshotChanged;
    std::function<void(const contracts::Execution&)> onAttention;
    // The browser connection's state ("ready", ...), none without a browser snapshot.
    std::function<std::optional<std::string>()> chromeState;
    // Marks (true) or unmarks a question as answered in its chat's thread.
    std::function<void(const std::string& requestID, const std::string& chatID, bool answered)>
        showAnswered;

    // ---- state ----
    const std::optional<contracts::ExecutionsSnapshot>& snapshot() const { return snapshot_; }
    bool hasSnapshot() const { return snapshot_.has_value(); }
    bool isLoading() const { return isLoading_; }
    const std::map<std::string, std::string>& inputDrafts() const { return inputDrafts_; }
    const std::map<std::string, std::string>& answerErrors() const { return answerErrors_; }
    const std::set<std::string>& requestingAccessIDs() const { return requestingAccessIDs_; }
    const std::set<std::string>& openingResults() const { return openingResults_; }
    // Why the last opening of a chat's result failed; cleared when the next one starts.
    const std::map<std::string, std::string>& openResultErrors() const { return openResultErrors_; }
    // The chat's run: its first execution in the snapshot's order.
    std::optional<contracts::Execution>
    firstExecution(const std::optional<std::string>& chatID) const;

    // ---- operations ----
    // Takes "executions.updated"; every other event is ignored.
    void apply(const runtime::RuntimeEvent& event);
    // Asks for the snapshot; never fails to its caller.
    identity::AppTask<void> load();
    // Forgets the user's runs, drafts, errors and requests in flight; openings end by
    // themselves.
    void reset();
    // Sends an answer; never fails to its caller: a failure shows in answerErrors.
    identity::AppTask<void> answer(contracts::ExecutionInputRequest request, std::string chatID,
                                   std::string text);
    // Asks for the access a question needs; a failure is raised to the caller.
    identity::AppTask<void> requestAccess(contracts::ExecutionInputRequest request);
    // Opens a run's result; never fails to its caller: a failure shows in openResultErrors.
    identity::AppTask<void> openResult(contracts::Execution execution);
    // Rates a run (none clears the rating); a failure is raised to the caller.
    identity::AppTask<void> rate(std::string chatID, std::string executionID,
                                 std::optional<bool> useful);

    // Drafts are the views' to write.
    void setDraft(const std::string& requestID, const std::string& text);
    identity::NativeAnalytics& analytics() const { return analytics_; }
    bool isAnswering(const std::string& requestID) const {
        return answeringRequestIDs_.contains(requestID);
    }

    // ---- for views ----
    Q_INVOKABLE bool hasDraft(const QString& requestID) const;
    Q_INVOKABLE QString draft(const QString& requestID) const;
    Q_INVOKABLE void setDraftText(const QString& requestID, const QString& text);
    Q_INVOKABLE QString answerError(const QString& requestID) const;
    Q_INVOKABLE bool isRequestingAccess(const QString& requestID) const;
    Q_INVOKABLE bool isOpening(const QString& chatID) const;
    Q_INVOKABLE QString openResultError(const QString& chatID) const;

signals:
    void snapshotChanged();
    void indexChanged();
    void isLoadingChanged();
    void inputDraftsChanged();
    void answerErrorsChanged();
    void requestingAccessIDsChanged();
    void openingResultsChanged();
    void openResultErrorsChanged();

private:
    // Writes the snapshot and runs what follows every write: the index, the session's
    // callback, and the attention of runs that have just finished.
    void write(std::optional<contracts::ExecutionsSnapshot> snapshot);
    void setIsLoading(bool loading);
    double now() const;
    QCoro::Task<void> pause(double seconds);

    runtime::RuntimeClient& runtime_;
    identity::NativeAnalytics& analytics_;
    Dependencies deps_;
    // The model's own pauses on its timers, ended with the model: a pause still pending then
    // ends with the cancellation, so its frame unwinds instead of staying suspended for good.
    std::shared_ptr<runtime::ScopedTimerSource> waits_;
    std::optional<contracts::ExecutionsSnapshot> snapshot_;
    std::map<std::string, contracts::Execution> firstByChat_;
    bool isLoading_ = false;
    std::map<std::string, std::string> inputDrafts_;
    std::set<std::string> answeringRequestIDs_;
    std::map<std::string, std::string> answerErrors_;
    std::set<std::string> requestingAccessIDs_;
    std::set<std::string> openingResults_;
    std::map<std::string, std::string> openResultErrors_;
};

} // namespace torvane::runs
