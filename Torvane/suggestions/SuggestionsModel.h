#pragma once
// The app's mirror of the runtime's suggestion feed, and the user's answers to it.
//
// The host owns the feed: it sends a snapshot in reply to a fetch and in every
// "suggestions.updated", and the model keeps the latest. Over it lie the dismissals made here that
// the host has not confirmed yet: a suggestion whose close rejects it shows as rejected at once,
// until the host sends it under another `updatedAt` or another close, or no longer sends it. The
// model also keeps what a suggestion's main button offers (the access its operation point needs,
// the runs started here until the chat state shows them), the morning brief's status line, the
// generation triggers with the latest prefill, and the thin calls of the runtime versions pane.
//
// Every published value notifies only when it really changes; `actionChanged` (and the
// `onActionChanged` hook) follow every write of the run requests, the access entries, the checks
// under way and the walkthrough's suggestion, an unchanged one included. `reset()` raises
// `generation`: an answer of a call made before it changes nothing and reports nothing, apart from
// ending its own busy flag.
//
// The shown snapshot is the one copy of the feed: the host's own states of the suggestions that a
// dismissal rewrote are kept beside it, so a snapshot costs one copy of the event's list.
//
// GUI thread only.

#include "Torvane/contracts/AccessRecords.h"
#include "Torvane/contracts/BrowserRecords.h"
#include "Torvane/contracts/InterfaceEventRecords.h"
#include "Torvane/contracts/SuggestionRecords.h"
#include "Torvane/contracts/SuggestionRequestRecords.h"
#include "Torvane/contracts/VersionsRecords.h"
#include "Torvane/contracts/WorkspaceRecords.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/core/Clock.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/runtime/CallerRecords.h"
#include "Torvane/runtime/JSONValue.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeEvent.h"
#include "Torvane/suggestions/SuggestionActions.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace torvane::suggestions {

class SuggestionsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The session owns the one suggestion feed.")
    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY snapshotChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isSlowGenerating READ isSlowGenerating NOTIFY isSlowGeneratingChanged)
    Q_PROPERTY(bool isStartingMorningBrief READ isStartingMorningBrief NOTIFY
                   isStartingMorningBriefChanged)
    // Empty when there is none.
    Q_PROPERTY(
        QString morningBriefStatus READ morningBriefStatusText NOTIFY morningBriefStatusChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    // The id of the snapshot's first reasoning entry; empty without one. The generation page
    // reads the feed again whenever it changes.
    Q_PROPERTY(QString firstReasoningID READ firstReasoningID NOTIFY snapshotChanged)
    // Counts the writes of the action state, for views that draw a button from it.
    Q_PROPERTY(int actionRevision READ actionRevision NOTIFY actionChanged)

public:
    struct Dependencies {
        // "Now" for a run request's time and the morning brief's start.
        const identity::Clock* clock = &identity::Clock::system();
    };

    SuggestionsModel(runtime::RuntimeClient& runtime, identity::NativeAnalytics& analytics,
                     Dependencies dependencies, QObject* parent = nullptr);
    SuggestionsModel(runtime::RuntimeClient& runtime, identity::NativeAnalytics& analytics,
                     QObject* parent = nullptr);
    ~SuggestionsModel() override;

    runtime::RuntimeClient& runtime() const { return runtime_; }
    identity::NativeAnalytics& analytics() const { return analytics_; }

    // ---- hooks, set by the session ----
    // After `list` has changed.
    std::function<void()> onSnapshotChanged;
    // After every write of the action state, an unchanged one included.
    std::function<void()> onActionChanged;
    // Whether the chat of that id already runs as an execution; false when not set.
    std::function<bool(const std::string& chatID)> ownsExecution;

    // ---- the feed ----
    // The host's last snapshot with the dismissals made here laid over it.
    const std::optional<contracts::SuggestionsSnapshot>& snapshot() const { return snapshot_; }
    bool hasSnapshot() const { return snapshot_.has_value(); }
    // The snapshot's suggestions; null until a snapshot has come.
    const std::vector<contracts::Suggestion>* list() const {
        return snapshot_ ? &snapshot_->suggestions : nullptr;
    }
    // The suggestion of that id, the first of several; null when the feed has none.
    const contracts::Suggestion* suggestion(const std::string& id) const;
    // The prefill of the last snapshot that load() fetched.
    const std::optional<contracts::SuggestionPrefill>& latestPrefill() const {
        return latestPrefill_;
    }
    bool isLoading() const { return isLoading_; }
    bool isSlowGenerating() const { return isSlowGenerating_; }
    bool isStartingMorningBrief() const { return isStartingMorningBrief_; }
    const std::optional<std::string>& morningBriefStatus() const { return morningBriefStatus_; }
    // The text of the last failed call.
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }

    // Fetches the feed ("suggestions.snapshot"); a failure shows in errorMessage.
    identity::AppTask<void> load();
    // "suggestions.updated", "browser.updated", "chat.updated" and "workspace.updated"; every
    // other event is ignored.
    void apply(const runtime::RuntimeEvent& event);
    // Forgets the user's feed: the dismissals, the snapshot, the prefill, the run requests, the
    // access entries and the checks, the busy flags of the fetches and the error.
    void reset();
    // The user's reaction ("suggestions.respond"); whether the host took it. A negative one
    // rejects a suggestion whose close rejects at once, and takes that back when the call fails;
    // "restored" drops such a dismissal before the call.
    identity::AppTask<bool> respond(std::string id, contracts::SuggestionFeedbackReaction reaction,
                                    std::optional<std::string> text = std::nullopt);
    // Closes a suggestion ("suggestions.close"); one whose close rejects shows rejected at once.
    identity::AppTask<bool> close(contracts::Suggestion suggestion,
                                  std::optional<std::string> text = std::nullopt);
    // Sends a suggestion to the user's phone; a failure is raised to the caller.
    identity::AppTask<void> showOnPhone(std::string chatID, std::optional<std::string> text);
    // Sends one interface event ("analytics.track") and returns at once; a failure is dropped.
    void track(contracts::UIEventParameters event);

    // ---- actions and access ----
    // The state of the suggestion's main button; the walkthrough's suggestion always offers a
    // run.
    SuggestionActionState action(const contracts::Suggestion& suggestion) const;
    // The access prompt beside the button; none when the suggestion cannot run or nothing is
    // missing.
    std::optional<std::string> accessMessage(const contracts::Suggestion& suggestion) const;
    // Makes the operation point's access known; true at once when it is.
    identity::AppTask<bool> prepareAccess(contracts::OperationPoint operationPoint);
    // What the button offers: check access, grant it (and run once granted) or run. Instructions
    // made only of white space go as none.
    identity::AppTask<bool> perform(contracts::Suggestion suggestion,
                                    std::optional<std::string> instructions = std::nullopt);
    // The Full Disk Access permission changed.
    void applyFullDiskAccess(bool granted);
    const std::map<std::string, SuggestionExecutionRequest>& executionRequests() const {
        return executionRequests_;
    }
    // By the operation point's JSON string.
    const std::map<std::string, contracts::OperationPointAccessSnapshot>&
    operationPointAccess() const {
        return operationPointAccess_;
    }
    const std::set<std::string>& accessRequestsInFlight() const { return accessRequestsInFlight_; }
    // The suggestion the first-suggestion walkthrough shows; written by the walkthrough.
    const std::optional<std::string>& walkthroughSuggestionID() const {
        return walkthroughSuggestionID_;
    }
    void setWalkthroughSuggestionID(std::optional<std::string> id);
    int actionRevision() const { return actionRevision_; }

    // ---- generation ----
    // Today's morning brief now; its outcome shows in morningBriefStatus only.
    identity::AppTask<void> startMorningBrief();
    // One pass of generation now; the feed it answers replaces the shown one.
    identity::AppTask<void> generate();
    // The slow pass now, whose results the host runs by itself.
    identity::AppTask<void> generateSlow();
    // Asks the host to clear its suggestions, and takes the feed it answers.
    identity::AppTask<void> clear();
    // The same as tasks of the user action under way, for the views.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void generateNow();
    Q_INVOKABLE void autoRunNow();
    // A user action of a suggestion's view: `handler` runs inside an interaction with the control
    // id and the surface.
    Q_INVOKABLE void act(const QString& controlID, const QString& surface, QJSValue handler);

    // ---- the runtime versions pane: each call answers the runtime's whole status ----
    identity::AppTask<settings::versions::VersionsStatus> versions();
    identity::AppTask<settings::versions::VersionsStatus> resyncVersion();
    // The problems of an edited version.
    identity::AppTask<std::vector<std::string>>
    checkVersion(runtime::VersionSaveParameters::Draft draft, std::string name);
    identity::AppTask<settings::versions::VersionsStatus>
    saveVersion(std::string name, runtime::VersionSaveParameters::Draft draft);
    identity::AppTask<settings::versions::VersionsStatus> saveState(std::string name);
    identity::AppTask<settings::versions::VersionsStatus> deleteVersion(std::string name);
    identity::AppTask<settings::versions::VersionsStatus> deleteState(std::string name);
    // An absent version or list is left out of the parameters.
    identity::AppTask<settings::versions::VersionsStatus>
    chooseVersion(std::optional<std::string> version,
                  std::optional<std::vector<std::string>> stopWork);

    // ---- what the tests look at ----
    std::int64_t generation() const { return generation_; }
    const std::map<std::string, std::string>& dismissedVersions() const {
        return dismissedVersions_;
    }
    // The snapshot as the host last sent it, without the dismissals.
    std::optional<contracts::SuggestionsSnapshot> confirmedSnapshot() const;
    const std::optional<contracts::BrowserConnectionSnapshot>& browserConnection() const {
        return browserConnection_;
    }

    QString morningBriefStatusText() const;
    QString errorMessageText() const;
    QString firstReasoningID() const;

signals:
    void snapshotChanged();
    // The suggestion list changed (not only the snapshot's other members).
    void listChanged();
    void latestPrefillChanged();
    void isLoadingChanged();
    void isSlowGeneratingChanged();
    void isStartingMorningBriefChanged();
    void morningBriefStatusChanged();
    void errorMessageChanged();
    void executionRequestsChanged();
    void actionChanged();

private:
    friend class SuggestionsProbe; // tests and benchmarks set the feed's state directly

    // The host's state of a suggestion a dismissal rewrote, by its place in the shown list.
    using ConfirmedStates = std::vector<std::pair<std::size_t, contracts::SuggestionState>>;

    // Takes the host's snapshot: drops the dismissals it no longer backs and lays the rest over
    // it. One whose suggestions are those the host sent last keeps the shown list and takes only
    // its other members, so an event's list is copied only when it brings a change.
    void takeConfirmed(std::optional<contracts::SuggestionsSnapshot>&& confirmed);
    void takeConfirmed(const contracts::SuggestionsSnapshot& confirmed);
    // The suggestions are those of the host's last snapshot, element by element.
    bool confirms(const std::vector<contracts::Suggestion>& suggestions) const;
    // Takes the members of a snapshot that confirms the list.
    void takeBesideList(const contracts::SuggestionsSnapshot& confirmed);
    // Takes a snapshot whose list differs (or none).
    void takeNew(std::optional<contracts::SuggestionsSnapshot> confirmed);
    // Lays the dismissals over the shown snapshot anew after they changed.
    void setDismissedVersions(std::map<std::string, std::string> dismissed);
    // Publishes a new shown snapshot: notifies when it differs, and when its list differs
    // rebuilds the index and calls onSnapshotChanged.
    void publish(std::optional<contracts::SuggestionsSnapshot> next, bool listEqual);
    // Calls "suggestions.generate", "suggestions.clear" or "suggestions.generateSlow" and
    // takes the snapshot it answers with, under the busy flag of that call.
    identity::AppTask<void> replaceSnapshot(const char* method);

    SuggestionActionState accessAction(const contracts::Suggestion& suggestion) const;
    identity::AppTask<bool> updateAccess(contracts::OperationPoint operationPoint, bool request);
    identity::AppTask<bool> execute(contracts::Suggestion suggestion,
                                    std::optional<std::string> instructions);
    void applyBrowserConnection(contracts::BrowserConnectionSnapshot connection);
    void retireRequests(const contracts::ChatUpdate& update);
    void applyWriteGrants(const std::vector<contracts::WorkspaceWriteGrant>& grants);

    void setExecutionRequests(std::map<std::string, SuggestionExecutionRequest> requests);
    void
    setOperationPointAccess(std::map<std::string, contracts::OperationPointAccessSnapshot> access);
    void setAccessRequestsInFlight(std::set<std::string> inFlight);
    void actionWritten();
    void setLatestPrefill(std::optional<contracts::SuggestionPrefill> prefill);
    void setIsLoading(bool loading);
    void setIsSlowGenerating(bool generating);
    void setIsStartingMorningBrief(bool starting);
    void setMorningBriefStatus(std::optional<std::string> status);
    void setErrorMessage(std::optional<std::string> message);

    runtime::RuntimeClient& runtime_;
    identity::NativeAnalytics& analytics_;
    Dependencies deps_;

    std::optional<contracts::BrowserConnectionSnapshot> browserConnection_;
    std::int64_t generation_ = 0;
    std::map<std::string, std::string> dismissedVersions_;
    std::optional<contracts::SuggestionsSnapshot> snapshot_;
    ConfirmedStates confirmedStates_;
    // The place of each id's first suggestion in the list.
    std::unordered_map<std::string, std::size_t> suggestionsByID_;
    std::optional<contracts::SuggestionPrefill> latestPrefill_;
    std::map<std::string, SuggestionExecutionRequest> executionRequests_;
    std::map<std::string, contracts::OperationPointAccessSnapshot> operationPointAccess_;
    std::set<std::string> accessRequestsInFlight_;
    std::optional<std::string> walkthroughSuggestionID_;
    bool isLoading_ = false;
    bool isSlowGenerating_ = false;
    bool isStartingMorningBrief_ = false;
    std::optional<std::string> morningBriefStatus_;
    std::optional<std::string> errorMessage_;
    int actionRevision_ = 0;
};

} // namespace torvane::suggestions
