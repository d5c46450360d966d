#pragma once
// The root record of the runtime contracts: one member for each top-level contract type, keyed
// in JSON by the type's name. An index of the contract types; nothing sends, stores or reads one.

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

namespace torvane::runtime {

struct RuntimeContracts {
    contracts::AgentBackend agentBackend{};
    contracts::AppFolderAddParameters appFolderAddParameters{};
    contracts::AppFolderAddResult appFolderAddResult{};
    contracts::AppFolderStatus appFolderStatus{};
    contracts::ArtifactPathParameters artifactPathParameters{};
    contracts::ArtifactShare artifactShare{};
    contracts::AutoRun autoRun{};
    contracts::BrowserConnectionSnapshot browserConnectionSnapshot{};
    contracts::BrowserPageEvent browserPageEvent{};
    contracts::BrowserPageMarkParameters browserPageMarkParameters{};
    contracts::BrowserPageMarkResult browserPageMarkResult{};
    contracts::BrowserPageNote browserPageNote{};
    contracts::BrowserPageRect browserPageRect{};
    contracts::BrowserPageText browserPageText{};
    contracts::BrowserPageTextItem browserPageTextItem{};
    contracts::BrowserProfile browserProfile{};
    contracts::BrowserProfileParameters browserProfileParameters{};
    contracts::BrowserSnapshot browserSnapshot{};
    contracts::BrowserTab browserTab{};
    contracts::BrowserTaskActivity browserTaskActivity{};
    contracts::BrowserTaskParameters browserTaskParameters{};
    contracts::BrowserViewport browserViewport{};
    contracts::Chat chat{};
    contracts::ChatActivity chatActivity{};
    contracts::ChatActivityEntry chatActivityEntry{};
    contracts::ChatActivityParameters chatActivityParameters{};
    contracts::ChatEditMessageParameters chatEditMessageParameters{};
    contracts::ChatEngagement chatEngagement{};
    contracts::ChatEntry chatEntry{};
    contracts::ChatHideParameters chatHideParameters{};
    contracts::ChatIDParameters chatIDParameters{};
    contracts::ChatMarkReadParameters chatMarkReadParameters{};
    contracts::ChatMessage chatMessage{};
    contracts::ChatMessageParameters chatMessageParameters{};
    contracts::ChatPatch chatPatch{};
    contracts::ChatRole chatRole{};
    contracts::ChatSaveParameters chatSaveParameters{};
    contracts::ChatScreen chatScreen{};
    contracts::ChatSendParameters chatSendParameters{};
    contracts::ChatSendResult chatSendResult{};
    contracts::ChatShare chatShare{};
    contracts::ChatShareCreateParameters chatShareCreateParameters{};
    contracts::ChatShareImportParameters chatShareImportParameters{};
    contracts::ChatShareImportResult chatShareImportResult{};
    contracts::ChatSnapshot chatSnapshot{};
    contracts::ChatStatus chatStatus{};
    contracts::ChatStopResult chatStopResult{};
    contracts::ChatSummary chatSummary{};
    contracts::ChatUpdate chatUpdate{};
    contracts::DeviceIdentity deviceIdentity{};
    contracts::DockToggleTrigger dockToggleTrigger{};
    contracts::ExecuteParameters executeParameters{};
    contracts::ExecuteResult executeResult{};
    contracts::Execution execution{};
    contracts::ExecutionFeedbackParameters executionFeedbackParameters{};
    contracts::ExecutionInputAnswerParameters executionInputAnswerParameters{};
    contracts::ExecutionInputRequest executionInputRequest{};
    contracts::ExecutionResult executionResult{};
    contracts::ExecutionsSnapshot executionsSnapshot{};
    contracts::ExecutionStatus executionStatus{};
    contracts::FastStateEntry fastStateEntry{};
    contracts::HomeFolder homeFolder{};
    contracts::HomeFolderBook homeFolderBook{};
    contracts::HomeFolderMode homeFolderMode{};
    contracts::HomeFolderSort homeFolderSort{};
    contracts::HomeFolderSortKind homeFolderSortKind{};
    contracts::HomeFoldersSnapshot homeFoldersSnapshot{};
    contracts::InferenceBackend inferenceBackend{};
    contracts::JustInTimeAcceptParameters justInTimeAcceptParameters{};
    contracts::JustInTimeAnnotation justInTimeAnnotation{};
    contracts::JustInTimeBox justInTimeBox{};
    contracts::JustInTimeCloseParameters justInTimeCloseParameters{};
    contracts::JustInTimeDebug justInTimeDebug{};
    contracts::JustInTimeElement justInTimeElement{};
    contracts::JustInTimeGroup justInTimeGroup{};
    contracts::JustInTimeMarked justInTimeMarked{};
    contracts::JustInTimeParameters justInTimeParameters{};
    contracts::JustInTimeReasoning justInTimeReasoning{};
    contracts::JustInTimeResult justInTimeResult{};
    contracts::JustInTimeSkip justInTimeSkip{};
    contracts::JustInTimeSource justInTimeSource{};
    contracts::JustInTimeSuggestion justInTimeSuggestion{};
    contracts::MeetingAudio meetingAudio{};
    contracts::MeetingIDParameters meetingIDParameters{};
    contracts::MeetingNotes meetingNotes{};
    contracts::MeetingsSnapshot meetingsSnapshot{};
    contracts::MeetingTranscribeParameters meetingTranscribeParameters{};
    contracts::MeetingUpdate meetingUpdate{};
    contracts::RoruzJob roruzJob{};
    contracts::RoruzPage roruzPage{};
    contracts::RoruzPageParameters roruzPageParameters{};
    contracts::RoruzSnapshot roruzSnapshot{};
    contracts::RoruzStatus roruzStatus{};
    contracts::RoruzTreeNode roruzTreeNode{};
    contracts::OperationPoint operationPoint{};
    contracts::OperationPointAccessSnapshot operationPointAccessSnapshot{};
    contracts::OperationPointParameters operationPointParameters{};
    contracts::OverlayDismissMethod overlayDismissMethod{};
    contracts::PhoneConfirmParameters phoneConfirmParameters{};
    contracts::PhoneSnapshot phoneSnapshot{};
    contracts::PlantedSuggestion plantedSuggestion{};
    contracts::PrivacyActivity privacyActivity{};
    contracts::PrivacyActivityOutcome privacyActivityOutcome{};
    contracts::PrivacyEntry privacyEntry{};
    contracts::PrivacyEntryKind privacyEntryKind{};
    contracts::PrivacyRemoveEntryParameters privacyRemoveEntryParameters{};
    contracts::PrivacySetExcludedParameters privacySetExcludedParameters{};
    contracts::PrivacySnapshot privacySnapshot{};
    contracts::RecordedMeeting recordedMeeting{};
    contracts::RevisionEntry revisionEntry{};
    contracts::RevisionSnapshot revisionSnapshot{};
    contracts::RuntimeConfiguration runtimeConfiguration{};
    contracts::RuntimeSessionParameters runtimeSessionParameters{};
    contracts::RunUpdate runUpdate{};
    contracts::SearchParameters searchParameters{};
    contracts::ShareIDParameters shareIDParameters{};
    contracts::SharesListParameters sharesListParameters{};
    contracts::SlowSchedule slowSchedule{};
    contracts::Suggestion suggestion{};
    contracts::SuggestionClose suggestionClose{};
    contracts::SuggestionCloseParameters suggestionCloseParameters{};
    contracts::SuggestionFeedbackInput suggestionFeedbackInput{};
    contracts::SuggestionFeedbackReaction suggestionFeedbackReaction{};
    contracts::SuggestionInput suggestionInput{};
    contracts::SuggestionInputEvent suggestionInputEvent{};
    contracts::SuggestionInputKeep suggestionInputKeep{};
    contracts::SuggestionInputScreenshot suggestionInputScreenshot{};
    contracts::SuggestionInputWindow suggestionInputWindow{};
    contracts::SuggestionKind suggestionKind{};
    contracts::SuggestionOnboardingParameters suggestionOnboardingParameters{};
    contracts::SuggestionPhase suggestionPhase{};
    contracts::SuggestionPlantParameters suggestionPlantParameters{};
    contracts::SuggestionPrefill suggestionPrefill{};
    contracts::SuggestionReasoning suggestionReasoning{};
    contracts::SuggestionShowOnPhoneParameters suggestionShowOnPhoneParameters{};
    contracts::SuggestionsSnapshot suggestionsSnapshot{};
    contracts::SuggestionState suggestionState{};
    contracts::SuggestionStatus suggestionStatus{};
    contracts::SuggestionSurface suggestionSurface{};
    contracts::SyncedFolder syncedFolder{};
    contracts::SyncedFolderKind syncedFolderKind{};
    contracts::SyncedFolderParameters syncedFolderParameters{};
    contracts::SyncedFoldersAddParameters syncedFoldersAddParameters{};
    contracts::SyncedFoldersSnapshot syncedFoldersSnapshot{};
    contracts::SyncedFolderState syncedFolderState{};
    contracts::ThreadControls threadControls{};
    contracts::ThreadKind threadKind{};
    contracts::ThreadPhase threadPhase{};
    contracts::ThreadState threadState{};
    contracts::TimeBackIdea timeBackIdea{};
    contracts::TimeBackIdeas timeBackIdeas{};
    contracts::UIEventParameters uiEventParameters{};
    contracts::URLParameters urlParameters{};
    contracts::VersionFlags versionFlags{};
    contracts::WorkspaceConnectParameters workspaceConnectParameters{};
    contracts::WorkspaceConnectResult workspaceConnectResult{};
    contracts::WorkspaceDeliveryMode workspaceDeliveryMode{};
    contracts::WorkspaceObserver workspaceObserver{};
    contracts::WorkspaceObserverStatus workspaceObserverStatus{};
    contracts::WorkspaceSnapshot workspaceSnapshot{};
    contracts::WorkspaceWriteGrant workspaceWriteGrant{};
    contracts::WorkspaceWriteGrantParameters workspaceWriteGrantParameters{};

    friend bool operator==(const RuntimeContracts&, const RuntimeContracts&);
};

// The members in order: X(contract type, member).
#define TORVANE_RUNTIME_CONTRACTS(X)                                                               \
    X(AgentBackend, agentBackend)                                                                  \
    X(AppFolderAddParameters, appFolderAddParameters)                                              \
    X(AppFolderAddResult, appFolderAddResult)                                                      \
    X(AppFolderStatus, appFolderStatus)                                                            \
    X(ArtifactPathParameters, artifactPathParameters)                                              \
    X(ArtifactShare, artifactShare)                                                                \
    X(AutoRun, autoRun)                                                                            \
    X(BrowserConnectionSnapshot, browserConnectionSnapshot)                                        \
    X(BrowserPageEvent, browserPageEvent)                                                          \
    X(BrowserPageMarkParameters, browserPageMarkParameters)                                        \
    X(BrowserPageMarkResult, browserPageMarkResult)                                                \
    X(BrowserPageNote, browserPageNote)                                                            \
    X(BrowserPageRect, browserPageRect)                                                            \
    X(BrowserPageText, browserPageText)                                                            \
    X(BrowserPageTextItem, browserPageTextItem)                                                    \
    X(BrowserProfile, browserProfile)                                                              \
    X(BrowserProfileParameters, browserProfileParameters)                                          \
    X(BrowserSnapshot, browserSnapshot)                                                            \
    X(BrowserTab, browserTab)                                                                      \
    X(BrowserTaskActivity, browserTaskActivity)                                                    \
    X(BrowserTaskParameters, browserTaskParameters)                                                \
    X(BrowserViewport, browserViewport)                                                            \
    X(Chat, chat)                                                                                  \
    X(ChatActivity, chatActivity)                                                                  \
    X(ChatActivityEntry, chatActivityEntry)                                                        \
    X(ChatActivityParameters, chatActivityParameters)                                              \
    X(ChatEditMessageParameters, chatEditMessageParameters)                                        \
    X(ChatEngagement, chatEngagement)                                                              \
    X(ChatEntry, chatEntry)                                                                        \
    X(ChatHideParameters, chatHideParameters)                                                      \
    X(ChatIDParameters, chatIDParameters)                                                          \
    X(ChatMarkReadParameters, chatMarkReadParameters)                                              \
    X(ChatMessage, chatMessage)                                                                    \
    X(ChatMessageParameters, chatMessageParameters)                                                \
    X(ChatPatch, chatPatch)                                                                        \
    X(ChatRole, chatRole)                                                                          \
    X(ChatSaveParameters, chatSaveParameters)                                                      \
    X(ChatScreen, chatScreen)                                                                      \
    X(ChatSendParameters, chatSendParameters)                                                      \
    X(ChatSendResult, chatSendResult)                                                              \
    X(ChatShare, chatShare)                                                                        \
    X(ChatShareCreateParameters, chatShareCreateParameters)                                        \
    X(ChatShareImportParameters, chatShareImportParameters)                                        \
    X(ChatShareImportResult, chatShareImportResult)                                                \
    X(ChatSnapshot, chatSnapshot)                                                                  \
    X(ChatStatus, chatStatus)                                                                      \
    X(ChatStopResult, chatStopResult)                                                              \
    X(ChatSummary, chatSummary)                                                                    \
    X(ChatUpdate, chatUpdate)                                                                      \
    X(DeviceIdentity, deviceIdentity)                                                              \
    X(DockToggleTrigger, dockToggleTrigger)                                                        \
    X(ExecuteParameters, executeParameters)                                                        \
    X(ExecuteResult, executeResult)                                                                \
    X(Execution, execution)                                                                        \
    X(ExecutionFeedbackParameters, executionFeedbackParameters)                                    \
    X(ExecutionInputAnswerParameters, executionInputAnswerParameters)                              \
    X(ExecutionInputRequest, executionInputRequest)                                                \
    X(ExecutionResult, executionResult)                                                            \
    X(ExecutionsSnapshot, executionsSnapshot)                                                      \
    X(ExecutionStatus, executionStatus)                                                            \
    X(FastStateEntry, fastStateEntry)                                                              \
    X(HomeFolder, homeFolder)                                                                      \
    X(HomeFolderBook, homeFolderBook)                                                              \
    X(HomeFolderMode, homeFolderMode)                                                              \
    X(HomeFolderSort, homeFolderSort)                                                              \
    X(HomeFolderSortKind, homeFolderSortKind)                                                      \
    X(HomeFoldersSnapshot, homeFoldersSnapshot)                                                    \
    X(InferenceBackend, inferenceBackend)                                                          \
    X(JustInTimeAcceptParameters, justInTimeAcceptParameters)                                      \
    X(JustInTimeAnnotation, justInTimeAnnotation)                                                  \
    X(JustInTimeBox, justInTimeBox)                                                                \
    X(JustInTimeCloseParameters, justInTimeCloseParameters)                                        \
    X(JustInTimeDebug, justInTimeDebug)                                                            \
    X(JustInTimeElement, justInTimeElement)                                                        \
    X(JustInTimeGroup, justInTimeGroup)                                                            \
    X(JustInTimeMarked, justInTimeMarked)                                                          \
    X(JustInTimeParameters, justInTimeParameters)                                                  \
    X(JustInTimeReasoning, justInTimeReasoning)                                                    \
    X(JustInTimeResult, justInTimeResult)                                                          \
    X(JustInTimeSkip, justInTimeSkip)                                                              \
    X(JustInTimeSource, justInTimeSource)                                                          \
    X(JustInTimeSuggestion, justInTimeSuggestion)                                                  \
    X(MeetingAudio, meetingAudio)                                                                  \
    X(MeetingIDParameters, meetingIDParameters)                                                    \
    X(MeetingNotes, meetingNotes)                                                                  \
    X(MeetingsSnapshot, meetingsSnapshot)                                                          \
    X(MeetingTranscribeParameters, meetingTranscribeParameters)                                    \
    X(MeetingUpdate, meetingUpdate)                                                                \
    X(RoruzJob, roruzJob)                                                                          \
    X(RoruzPage, roruzPage)                                                                        \
    X(RoruzPageParameters, roruzPageParameters)                                                    \
    X(RoruzSnapshot, roruzSnapshot)                                                                \
    X(RoruzStatus, roruzStatus)                                                                    \
    X(RoruzTreeNode, roruzTreeNode)                                                                \
    X(OperationPoint, operationPoint)                                                              \
    X(OperationPointAccessSnapshot, operationPointAccessSnapshot)                                  \
    X(OperationPointParameters, operationPointParameters)                                          \
    X(OverlayDismissMethod, overlayDismissMethod)                                                  \
    X(PhoneConfirmParameters, phoneConfirmParameters)                                              \
    X(PhoneSnapshot, phoneSnapshot)                                                                \
    X(PlantedSuggestion, plantedSuggestion)                                                        \
    X(PrivacyActivity, privacyActivity)                                                            \
    X(PrivacyActivityOutcome, privacyActivityOutcome)                                              \
    X(PrivacyEntry, privacyEntry)                                                                  \
    X(PrivacyEntryKind, privacyEntryKind)                                                          \
    X(PrivacyRemoveEntryParameters, privacyRemoveEntryParameters)                                  \
    X(PrivacySetExcludedParameters, privacySetExcludedParameters)                                  \
    X(PrivacySnapshot, privacySnapshot)                                                            \
    X(RecordedMeeting, recordedMeeting)                                                            \
    X(RevisionEntry, revisionEntry)                                                                \
    X(RevisionSnapshot, revisionSnapshot)                                                          \
    X(RuntimeConfiguration, runtimeConfiguration)                                                  \
    X(RuntimeSessionParameters, runtimeSessionParameters)                                          \
    X(RunUpdate, runUpdate)                                                                        \
    X(SearchParameters, searchParameters)                                                          \
    X(ShareIDParameters, shareIDParameters)                                                        \
    X(SharesListParameters, sharesListParameters)                                                  \
    X(SlowSchedule, slowSchedule)                                                                  \
    X(Suggestion, suggestion)                                                                      \
    X(SuggestionClose, suggestionClose)                                                            \
    X(SuggestionCloseParameters, suggestionCloseParameters)                                        \
    X(SuggestionFeedbackInput, suggestionFeedbackInput)                                            \
    X(SuggestionFeedbackReaction, suggestionFeedbackReaction)                                      \
    X(SuggestionInput, suggestionInput)                                                            \
    X(SuggestionInputEvent, suggestionInputEvent)                                                  \
    X(SuggestionInputKeep, suggestionInputKeep)                                                    \
    X(SuggestionInputScreenshot, suggestionInputScreenshot)                                        \
    X(SuggestionInputWindow, suggestionInputWindow)                                                \
    X(SuggestionKind, suggestionKind)                                                              \
    X(SuggestionOnboardingParameters, suggestionOnboardingParameters)                              \
    X(SuggestionPhase, suggestionPhase)                                                            \
    X(SuggestionPlantParameters, suggestionPlantParameters)                                        \
    X(SuggestionPrefill, suggestionPrefill)                                                        \
    X(SuggestionReasoning, suggestionReasoning)                                                    \
    X(SuggestionShowOnPhoneParameters, suggestionShowOnPhoneParameters)                            \
    X(SuggestionsSnapshot, suggestionsSnapshot)                                                    \
    X(SuggestionState, suggestionState)                                                            \
    X(SuggestionStatus, suggestionStatus)                                                          \
    X(SuggestionSurface, suggestionSurface)                                                        \
    X(SyncedFolder, syncedFolder)                                                                  \
    X(SyncedFolderKind, syncedFolderKind)                                                          \
    X(SyncedFolderParameters, syncedFolderParameters)                                              \
    X(SyncedFoldersAddParameters, syncedFoldersAddParameters)                                      \
    X(SyncedFoldersSnapshot, syncedFoldersSnapshot)                                                \
    X(SyncedFolderState, syncedFolderState)                                                        \
    X(ThreadControls, threadControls)                                                              \
    X(ThreadKind, threadKind)                                                                      \
    X(ThreadPhase, threadPhase)                                                                    \
    X(ThreadState, threadState)                                                                    \
    X(TimeBackIdea, timeBackIdea)                                                                  \
    X(TimeBackIdeas, timeBackIdeas)                                                                \
    X(UIEventParameters, uiEventParameters)                                                        \
    X(URLParameters, urlParameters)                                                                \
    X(VersionFlags, versionFlags)                                                                  \
    X(WorkspaceConnectParameters, workspaceConnectParameters)                                      \
    X(WorkspaceConnectResult, workspaceConnectResult)                                              \
    X(WorkspaceDeliveryMode, workspaceDeliveryMode)                                                \
    X(WorkspaceObserver, workspaceObserver)                                                        \
    X(WorkspaceObserverStatus, workspaceObserverStatus)                                            \
    X(WorkspaceSnapshot, workspaceSnapshot)                                                        \
    X(WorkspaceWriteGrant, workspaceWriteGrant)                                                    \
    X(WorkspaceWriteGrantParameters, workspaceWriteGrantParameters)

} // namespace torvane::runtime

namespace torvane::contracts {

// Written as one object with every member under its type's name; read strictly in member order,
// the first missing, null or unreadable member failing the whole with an error naming its key.
template <>
struct Codec<runtime::RuntimeContracts> {
    static void write(const runtime::RuntimeContracts& value, boost::json::value& out);
    static runtime::RuntimeContracts read(const boost::json::value& in, CodingPath& path);
};

} // namespace torvane::contracts
