#pragma once
// One typed call for every runtime method: its parameter record, its result (a record, an
// optional record, a list or nothing) and its fixed time-out, so that callers cannot get any of
// them wrong.

#include "CallerRecords.h"
#include "NetworkMonitor.h"
#include "RecorderRecords.h"
#include "RuntimeClient.h"
#include "Torvane/contracts/AccessRecords.h"
#include "Torvane/contracts/BrowserRecords.h"
#include "Torvane/contracts/ChatCallRecords.h"
#include "Torvane/contracts/ChatListRecords.h"
#include "Torvane/contracts/ChatRecords.h"
#include "Torvane/contracts/ExecutionRecords.h"
#include "Torvane/contracts/HomeFolderRecords.h"
#include "Torvane/contracts/InterfaceEventRecords.h"
#include "Torvane/contracts/JustInTimeRecords.h"
#include "Torvane/contracts/KnowledgeRecords.h"
#include "Torvane/contracts/MeetingRecords.h"
#include "Torvane/contracts/PhoneRecords.h"
#include "Torvane/contracts/PrivacyRecords.h"
#include "Torvane/contracts/RuntimeSessionRecords.h"
#include "Torvane/contracts/SharingRecords.h"
#include "Torvane/contracts/SuggestionRecords.h"
#include "Torvane/contracts/SuggestionRequestRecords.h"
#include "Torvane/contracts/SyncedFolderRecords.h"
#include "Torvane/contracts/WorkspaceRecords.h"

#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

namespace torvane::runtime::RuntimeCalls {

// The result a call gives for each kind of result.
#define TORVANE_RUNTIME_RESULT_required(R) R
#define TORVANE_RUNTIME_RESULT_optional(R) std::optional<R>
#define TORVANE_RUNTIME_RESULT_list(R) std::vector<R>
#define TORVANE_RUNTIME_RESULT_none(R) void

// Methods sent without parameters: X(call, name, result kind, result record, time-out in
// seconds, 0 for none).
// A browser page's text and marks end after a few seconds: a pass (and with it an Ask) waits for
// the page, and a page that never answers would hold it for as long as the link lives; a late
// text leaves the window to be read over the bus, a late mark counts as not drawn.
#define TORVANE_RUNTIME_CALLS_WITHOUT_PARAMETERS(X)                                                \
    X(browserSnapshot, "browser.snapshot", required, contracts::BrowserSnapshot, 0)                \
    X(browserConnect, "browser.connect", required, contracts::BrowserSnapshot, 0)                  \
    X(browserPageText, "browser.pageText", optional, contracts::BrowserPageText, 5)                \
    X(chatSnapshot, "chat.snapshot", none, void, 0)                                                \
    X(executionsSnapshot, "executions.snapshot", optional, contracts::ExecutionsSnapshot, 0)       \
    X(homeFoldersSnapshot, "homeFolders.snapshot", optional, contracts::HomeFoldersSnapshot, 0)    \
    X(roruzSnapshot, "roruz.snapshot", optional, contracts::RoruzSnapshot, 0)                      \
    X(roruzRunNow, "roruz.runNow", optional, contracts::RoruzSnapshot, 0)                          \
    X(phoneSnapshot, "phone.snapshot", optional, contracts::PhoneSnapshot, 0)                      \
    X(privacySnapshot, "privacy.snapshot", required, contracts::PrivacySnapshot, 0)                \
    X(recorderSnapshot, "recorder.snapshot", required, RecorderSnapshot, 0)                        \
    X(recorderListCaptures, "recorder.listCaptures", list, CaptureRecord, 0)                       \
    X(recorderStart, "recorder.start", optional, RecorderSnapshot, 0)                              \
    X(recorderPause, "recorder.pause", optional, RecorderSnapshot, 0)                              \
    X(recorderStop, "recorder.stop", optional, RecorderSnapshot, 0)                                \
    X(suggestionsSnapshot, "suggestions.snapshot", required, contracts::SuggestionsSnapshot, 0)    \
    X(suggestionsGenerate, "suggestions.generate", optional, contracts::SuggestionsSnapshot, 0)    \
    X(suggestionsReplayFirstRun, "suggestions.replayFirstRun", none, void, 0)                      \
    X(suggestionsGenerateSlow, "suggestions.generateSlow", optional,                               \
      contracts::SuggestionsSnapshot, 0)                                                           \
    X(suggestionsStartMorningBrief, "suggestions.startMorningBrief", optional,                     \
      contracts::SuggestionsSnapshot, 0)                                                           \
    X(suggestionsClear, "suggestions.clear", optional, contracts::SuggestionsSnapshot, 0)          \
    X(syncedFoldersSnapshot, "syncedFolders.snapshot", required, contracts::SyncedFoldersSnapshot, \
      0)                                                                                           \
    X(timeBackIdeas, "timeBack.ideas", optional, contracts::TimeBackIdeas, 0)                      \
    X(vaultPairingStart, "vault.pairing.start", optional, DevicePairing, 0)                        \
    X(vaultPairingStatus, "vault.pairing.status", optional, DevicePairing, 0)                      \
    X(vaultPairingCancel, "vault.pairing.cancel", none, void, 0)                                   \
    X(vaultRecoveryStatus, "vault.recovery.status", optional, Status, 0)                           \
    X(vaultRecoveryCreate, "vault.recovery.create", required, Created, 0)                          \
    X(versionsStatus, "versions.status", required, settings::versions::VersionsStatus, 0)          \
    X(versionsResync, "versions.resync", required, settings::versions::VersionsStatus, 0)          \
    X(workspaceSnapshot, "workspace.snapshot", required, contracts::WorkspaceSnapshot, 0)          \
    X(workspaceDisconnect, "workspace.disconnect", optional, contracts::WorkspaceSnapshot, 0)      \
    X(workspaceSync, "workspace.sync", optional, contracts::WorkspaceSnapshot, 0)                  \
    X(workspaceAuthorization, "workspace.authorization", optional, WorkspaceAuthorization, 0)

// Methods sent with a parameter record: X(call, name, parameters, result kind, result record,
// time-out in seconds, 0 for none).
// An answer to a run's question, opening a run's result and asking for access end after a
// time-out: the views keep the request's id in flight while they wait, so a host that never
// answered would turn every later try into a silent no-op. Access may wait for the user to
// sign in to a service in the browser, so it waits longest. An artifact's path ends too, so an
// artifact window whose host never answers shows why instead of loading for ever. The start
// ("app.configure") and the hand-over of a signed-in session ("vault.prepare", as long as the
// "session.set" after it) end too, so that a host that took them and never answers leaves the
// start-up failure screen, whose retry starts a new host, instead of a start that never ends.
// Split in two so that their definitions build side by side.
#define TORVANE_RUNTIME_CALLS_WITH_PARAMETERS_1(X)                                                 \
    X(analyticsTrack, "analytics.track", contracts::UIEventParameters, none, void, 0)              \
    X(appConfigure, "app.configure", contracts::RuntimeConfiguration, required,                    \
      RuntimeProtocolResponse, 120)                                                                \
    X(appFolderAdd, "appFolder.add", contracts::AppFolderAddParameters, required,                  \
      contracts::AppFolderAddResult, 0)                                                            \
    X(browserShowTask, "browser.showTask", contracts::BrowserTaskParameters, none, void, 0)        \
    X(browserPageMark, "browser.pageMark", contracts::BrowserPageMarkParameters, optional,         \
      contracts::BrowserPageMarkResult, 5)                                                         \
    X(chatGet, "chat.get", contracts::ChatIDParameters, optional, contracts::Chat, 0)              \
    X(chatActivity, "chat.activity", contracts::ChatActivityParameters, optional,                  \
      contracts::ChatActivity, 0)                                                                  \
    X(chatMarkRead, "chat.markRead", contracts::ChatMarkReadParameters, none, void, 0)             \
    X(chatSave, "chat.save", contracts::ChatSaveParameters, none, void, 0)                         \
    X(chatHide, "chat.hide", contracts::ChatHideParameters, none, void, 0)                         \
    X(chatEditMessage, "chat.editMessage", contracts::ChatEditMessageParameters, required,         \
      contracts::ChatSendResult, 0)                                                                \
    X(chatDeleteMessage, "chat.deleteMessage", contracts::ChatMessageParameters, none, void, 0)    \
    X(chatDelete, "chat.delete", contracts::ChatIDParameters, none, void, 0)                       \
    X(chatSend, "chat.send", contracts::ChatSendParameters, required, contracts::ChatSendResult,   \
      0)                                                                                           \
    X(chatSendWithCurrentScreen, "chat.sendWithCurrentScreen", contracts::ChatSendParameters,      \
      required, contracts::ChatSendResult, 0)                                                      \
    X(chatSearch, "chat.search", contracts::SearchParameters, list, std::string, 0)                \
    X(chatStop, "chat.stop", contracts::ChatIDParameters, required, contracts::ChatStopResult, 0)  \
    X(chatOpenLink, "chat.openLink", contracts::URLParameters, none, void, 0)                      \
    X(chatSharesCreate, "chatShares.create", contracts::ChatShareCreateParameters, required,       \
      contracts::ChatShare, 600)                                                                   \
    X(chatSharesList, "chatShares.list", contracts::ChatIDParameters, list, contracts::ChatShare,  \
      0)                                                                                           \
    X(chatSharesRevoke, "chatShares.revoke", contracts::ShareIDParameters, none, void, 0)          \
    X(chatSharesImport, "chatShares.import", contracts::ChatShareImportParameters, required,       \
      contracts::ChatShareImportResult, 600)                                                       \
    X(dataApiCall, "dataApi.call", DataAPICall, required, DataAPIReply, 65)                        \
    X(executionsFeedback, "executions.feedback", contracts::ExecutionFeedbackParameters, none,     \
      void, 0)                                                                                     \
    X(executionsExecute, "executions.execute", contracts::ExecuteParameters, required,             \
      contracts::ExecuteResult, 0)                                                                 \
    X(executionsOpenResult, "executions.openResult", contracts::ChatIDParameters, none, void, 30)  \
    X(executionsAnswerInput, "executions.answerInput", contracts::ExecutionInputAnswerParameters,  \
      required, contracts::ExecuteResult, 30)                                                      \
    X(executionsArtifactPath, "executions.artifactPath", contracts::ArtifactPathParameters,        \
      required, ArtifactPathResponse, 30)                                                          \
    X(homeFoldersAct, "homeFolders.act", HomeOrganization::ActParameters, optional,                \
      contracts::HomeFoldersSnapshot, 30)                                                          \
    X(meetingGet, "meeting.get", contracts::MeetingIDParameters, optional,                         \
      contracts::MeetingUpdate, 0)                                                                 \
    X(meetingNotesMake, "meeting.notes.make", contracts::MeetingIDParameters, none, void, 0)       \
    X(roruzGetPage, "roruz.getPage", contracts::RoruzPageParameters, optional,                     \
      contracts::RoruzPage, 0)                                                                     \
    X(networkChanged, "network.changed", NetworkStatus, none, void, 0)                             \
    X(operationPointAccessSnapshot, "operationPointAccess.snapshot",                               \
      contracts::OperationPointParameters, required, contracts::OperationPointAccessSnapshot, 0)   \
    X(operationPointAccessRequest, "operationPointAccess.request",                                 \
      contracts::OperationPointParameters, required, contracts::OperationPointAccessSnapshot, 120) \
    X(phoneStartPairing, "phone.startPairing", NoParameters, required, contracts::PhoneSnapshot,   \
      0)                                                                                           \
    X(phoneConfirm, "phone.confirm", contracts::PhoneConfirmParameters, required,                  \
      contracts::PhoneSnapshot, 0)                                                                 \
    X(phoneCancel, "phone.cancel", NoParameters, required, contracts::PhoneSnapshot, 0)            \
    X(phoneDisconnect, "phone.disconnect", NoParameters, required, contracts::PhoneSnapshot, 86400)

#define TORVANE_RUNTIME_CALLS_WITH_PARAMETERS_2(X)                                                 \
    X(privacySetExcluded, "privacy.setExcluded", contracts::PrivacySetExcludedParameters,          \
      required, contracts::PrivacySnapshot, 0)                                                     \
    X(privacyRemoveEntry, "privacy.removeEntry", contracts::PrivacyRemoveEntryParameters,          \
      required, contracts::PrivacySnapshot, 0)                                                     \
    X(sharesCreate, "shares.create", contracts::ArtifactPathParameters, required,                  \
      contracts::ArtifactShare, 0)                                                                 \
    X(sharesList, "shares.list", contracts::SharesListParameters, list, contracts::ArtifactShare,  \
      0)                                                                                           \
    X(sharesRevoke, "shares.revoke", contracts::ShareIDParameters, none, void, 0)                  \
    X(suggestionsJustInTime, "suggestions.justInTime", contracts::JustInTimeParameters, required,  \
      contracts::JustInTimeResult, 0)                                                              \
    X(suggestionsAcceptJustInTime, "suggestions.acceptJustInTime",                                 \
      contracts::JustInTimeAcceptParameters, required, contracts::Suggestion, 0)                   \
    X(suggestionsCloseJustInTime, "suggestions.closeJustInTime",                                   \
      contracts::JustInTimeCloseParameters, none, void, 0)                                         \
    X(suggestionsSetOnboarding, "suggestions.setOnboarding",                                       \
      contracts::SuggestionOnboardingParameters, none, void, 0)                                    \
    X(suggestionsPlant, "suggestions.plant", contracts::SuggestionPlantParameters, none, void, 0)  \
    X(suggestionsShowOnPhone, "suggestions.showOnPhone",                                           \
      contracts::SuggestionShowOnPhoneParameters, none, void, 0)                                   \
    X(suggestionsRespond, "suggestions.respond", contracts::SuggestionFeedbackInput, none, void,   \
      0)                                                                                           \
    X(suggestionsClose, "suggestions.close", contracts::SuggestionCloseParameters, none, void, 0)  \
    X(syncedFoldersAdd, "syncedFolders.add", contracts::SyncedFoldersAddParameters, required,      \
      contracts::SyncedFoldersSnapshot, 0)                                                         \
    X(syncedFoldersRemove, "syncedFolders.remove", contracts::SyncedFolderParameters, required,    \
      contracts::SyncedFoldersSnapshot, 0)                                                         \
    X(syncedFoldersConfirmDeletions, "syncedFolders.confirmDeletions",                             \
      contracts::SyncedFolderParameters, required, contracts::SyncedFoldersSnapshot, 0)            \
    X(vaultPrepare, "vault.prepare", contracts::RuntimeSessionParameters, required, Preparation,   \
      86400)                                                                                       \
    X(versionsCheck, "versions.check", VersionSaveParameters, required, VersionCheckResult, 0)     \
    X(versionsChoose, "versions.choose", VersionChoiceParameters, required,                        \
      settings::versions::VersionsStatus, 0)                                                       \
    X(versionsSave, "versions.save", VersionSaveParameters, required,                              \
      settings::versions::VersionsStatus, 0)                                                       \
    X(versionsDelete, "versions.delete", VersionDeleteParameters, required,                        \
      settings::versions::VersionsStatus, 0)                                                       \
    X(versionsSaveState, "versions.saveState", VersionDeleteParameters, required,                  \
      settings::versions::VersionsStatus, 0)                                                       \
    X(versionsDeleteState, "versions.deleteState", VersionDeleteParameters, required,              \
      settings::versions::VersionsStatus, 0)                                                       \
    X(workspaceConnect, "workspace.connect", contracts::WorkspaceConnectParameters, required,      \
      contracts::WorkspaceConnectResult, 0)                                                        \
    X(workspaceAuthorizeWrite, "workspace.authorizeWrite",                                         \
      contracts::WorkspaceWriteGrantParameters, required, contracts::WorkspaceConnectResult, 0)

#define TORVANE_RUNTIME_CALLS_WITH_PARAMETERS(X)                                                   \
    TORVANE_RUNTIME_CALLS_WITH_PARAMETERS_1(X)                                                     \
    TORVANE_RUNTIME_CALLS_WITH_PARAMETERS_2(X)

#define TORVANE_RUNTIME_DECLARE_CALL_0(fn, name, kind, R, timeout)                                 \
    QCoro::Task<TORVANE_RUNTIME_RESULT_##kind(R)> fn(RuntimeClient& client);
#define TORVANE_RUNTIME_DECLARE_CALL_1(fn, name, P, kind, R, timeout)                              \
    QCoro::Task<TORVANE_RUNTIME_RESULT_##kind(R)> fn(RuntimeClient& client, const P& params);

TORVANE_RUNTIME_CALLS_WITHOUT_PARAMETERS(TORVANE_RUNTIME_DECLARE_CALL_0)
TORVANE_RUNTIME_CALLS_WITH_PARAMETERS(TORVANE_RUNTIME_DECLARE_CALL_1)

#undef TORVANE_RUNTIME_DECLARE_CALL_0
#undef TORVANE_RUNTIME_DECLARE_CALL_1

// The methods whose time-out or parameters depend on why they are sent.

// "session.set": handing over the signed-in session waits one day; sending the session again
// to change the proactive switch waits without limit.
enum class SessionSetPurpose { signedInSession, proactiveSwitch };
QCoro::Task<void> sessionSet(RuntimeClient& client,
                             const contracts::RuntimeSessionParameters& params,
                             SessionSetPurpose purpose);

// "session.clear", 125 s: a withdrawal sends {"signOut": true}, the shutdown no parameters.
enum class SessionClearReason { withdrawal, shutdown };
QCoro::Task<void> sessionClear(RuntimeClient& client, SessionClearReason reason);

// "meeting.transcribe": 60 s for a chunk's audio, 10 s for the notice of audio that could not
// be delivered.
enum class MeetingTranscribeContent { audio, missingAudio };
QCoro::Task<void> meetingTranscribe(RuntimeClient& client,
                                    const contracts::MeetingTranscribeParameters& params,
                                    MeetingTranscribeContent content);
// The same with the parameters encoded already (the chunk's audio written into them once).
QCoro::Task<void> meetingTranscribe(RuntimeClient& client, const JSONValue& params,
                                    MeetingTranscribeContent content);

// "vault.pairing.join", 310 s, with the code typed by the user; the reply is not read.
QCoro::Task<void> vaultPairingJoin(RuntimeClient& client, const std::string& code);
// "vault.recovery.use", 310 s as the pairing's join (the same unlocking, by the recovery code);
// the reply as it came.
QCoro::Task<std::optional<JSONValue>> vaultRecoveryUse(RuntimeClient& client,
                                                       const std::string& code);

// "chat.get" for an artifact window's revisions, which gives up after 30 s and says so; the
// chat views wait without limit (the catalogue's form).
QCoro::Task<std::optional<contracts::Chat>>
chatGetForArtifact(RuntimeClient& client, const contracts::ChatIDParameters& params);

// The fixed time-outs.
inline constexpr RuntimeClient::Timeout sessionClearTimeout{125};
inline constexpr RuntimeClient::Timeout vaultPairingJoinTimeout{310};
inline constexpr RuntimeClient::Timeout oneDay{86400};
inline constexpr RuntimeClient::Timeout meetingAudioTimeout{60};
inline constexpr RuntimeClient::Timeout meetingMissingAudioTimeout{10};
inline constexpr RuntimeClient::Timeout artifactChatTimeout{30};

} // namespace torvane::runtime::RuntimeCalls
