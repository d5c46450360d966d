#include "ContractFixtures.h"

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

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <stdexcept>

namespace torvane::contracts::testing {

namespace {

std::string stringAt(const boost::json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

template <class T>
ContractType typeOf() {
    return {
        [](const boost::json::value& json) {
            const T first = decode<T>(json);
            const boost::json::value written = encode(first);
            EXPECT_EQ(written, json) << "written:  " << boost::json::serialize(written)
                                     << "\nfixture:  " << boost::json::serialize(json);
            const T second = decode<T>(written);
            EXPECT_TRUE(first == second) << "the value read back differs from the first";
        },
        [](const boost::json::value& json) { (void)decode<T>(json); },
    };
}

#define CONTRACT_TYPE(T)                                                                           \
    { #T, typeOf < T>() }

const std::map<std::string, ContractType>& registry() {
    static const std::map<std::string, ContractType> types = {
        // Browser bridge and device.
        CONTRACT_TYPE(BrowserConnectionState),
        CONTRACT_TYPE(BrowserProfile),
        CONTRACT_TYPE(BrowserConnectionSnapshot),
        CONTRACT_TYPE(BrowserTaskOwner),
        CONTRACT_TYPE(BrowserTaskStatus),
        CONTRACT_TYPE(BrowserTab),
        CONTRACT_TYPE(BrowserTaskActivity),
        CONTRACT_TYPE(BrowserSnapshot),
        CONTRACT_TYPE(BrowserTaskParameters),
        CONTRACT_TYPE(BrowserProfileParameters),
        CONTRACT_TYPE(BrowserPageRect),
        CONTRACT_TYPE(BrowserViewport),
        CONTRACT_TYPE(BrowserPageCanvas),
        CONTRACT_TYPE(BrowserPageUnreadable),
        CONTRACT_TYPE(BrowserPageTextItem),
        CONTRACT_TYPE(BrowserPageText),
        CONTRACT_TYPE(BrowserPageMarkCall),
        CONTRACT_TYPE(BrowserPageLook),
        CONTRACT_TYPE(BrowserPageNote),
        CONTRACT_TYPE(BrowserPageMarkParameters),
        CONTRACT_TYPE(BrowserPageMarkResult),
        CONTRACT_TYPE(BrowserPageEventKind),
        CONTRACT_TYPE(BrowserPagePointer),
        CONTRACT_TYPE(BrowserPageEvent),
        CONTRACT_TYPE(DeviceIdentity),
        // Chats.
        CONTRACT_TYPE(ChatRole),
        CONTRACT_TYPE(ChatMessage),
        CONTRACT_TYPE(Message),
        CONTRACT_TYPE(PurpleKind),
        CONTRACT_TYPE(FluffyKind),
        CONTRACT_TYPE(RunUpdateKind),
        CONTRACT_TYPE(RunUpdate),
        CONTRACT_TYPE(ChatEntry),
        CONTRACT_TYPE(RevisionEntry),
        CONTRACT_TYPE(RevisionSnapshot),
        CONTRACT_TYPE(ChatScreen),
        CONTRACT_TYPE(ChatEngagementKind),
        CONTRACT_TYPE(ChatEngagement),
        CONTRACT_TYPE(Chat),
        // Chat list.
        CONTRACT_TYPE(ThreadControls),
        CONTRACT_TYPE(ThreadKind),
        CONTRACT_TYPE(ThreadPhase),
        CONTRACT_TYPE(ExecutionInputRequest),
        CONTRACT_TYPE(ThreadState),
        CONTRACT_TYPE(ChatActivityEntryKind),
        CONTRACT_TYPE(ChatActivityEntry),
        CONTRACT_TYPE(ChatActivity),
        CONTRACT_TYPE(ChatStatus),
        CONTRACT_TYPE(ChatSummary),
        CONTRACT_TYPE(ChatSnapshot),
        CONTRACT_TYPE(ChatPatch),
        CONTRACT_TYPE(ChatUpdate),
        // Chat calls and shares.
        CONTRACT_TYPE(SuggestionSurface),
        CONTRACT_TYPE(ChatSendParameters),
        CONTRACT_TYPE(ChatEditMessageParameters),
        CONTRACT_TYPE(ChatSendResult),
        CONTRACT_TYPE(ChatMarkReadParameters),
        CONTRACT_TYPE(ChatSaveParameters),
        CONTRACT_TYPE(ChatHideParameters),
        CONTRACT_TYPE(ChatIDParameters),
        CONTRACT_TYPE(ChatMessageParameters),
        CONTRACT_TYPE(ChatActivityParameters),
        CONTRACT_TYPE(ChatStopResult),
        CONTRACT_TYPE(SearchParameters),
        CONTRACT_TYPE(URLParameters),
        CONTRACT_TYPE(AppFolderAddParameters),
        CONTRACT_TYPE(AppFolderAddResult),
        CONTRACT_TYPE(ChatShare),
        CONTRACT_TYPE(ChatShareImportResult),
        CONTRACT_TYPE(ChatShareCreateParameters),
        CONTRACT_TYPE(ChatShareImportParameters),
        // Executions and fast state.
        CONTRACT_TYPE(OperationPoint),
        CONTRACT_TYPE(ExecuteParametersOperationPoint),
        CONTRACT_TYPE(ExecutionStatus),
        CONTRACT_TYPE(ResultKindEnum),
        CONTRACT_TYPE(ExecutionResult),
        CONTRACT_TYPE(Execution),
        CONTRACT_TYPE(ExecutionsSnapshot),
        CONTRACT_TYPE(ExecuteParameters),
        CONTRACT_TYPE(ExecuteResult),
        CONTRACT_TYPE(ExecutionFeedbackParameters),
        CONTRACT_TYPE(ExecutionInputAnswerParameters),
        CONTRACT_TYPE(FastStateConfidence),
        CONTRACT_TYPE(FastStateKind),
        CONTRACT_TYPE(FastStateEntry),
        // Home folders.
        CONTRACT_TYPE(HomeFolderMode),
        CONTRACT_TYPE(HomeFolder),
        CONTRACT_TYPE(HomeFolderBook),
        CONTRACT_TYPE(HomeFolderSortKind),
        CONTRACT_TYPE(HomeFolderSortPhase),
        CONTRACT_TYPE(HomeFolderSortStep),
        CONTRACT_TYPE(HomeFolderSortFailure),
        CONTRACT_TYPE(HomeFolderSortSummary),
        CONTRACT_TYPE(HomeFolderSort),
        CONTRACT_TYPE(HomeFoldersSnapshot),
        // Just-in-time.
        CONTRACT_TYPE(JustInTimeBox),
        CONTRACT_TYPE(JustInTimeGroup),
        CONTRACT_TYPE(JustInTimeElement),
        CONTRACT_TYPE(SuggestionInputEventKind),
        CONTRACT_TYPE(SuggestionInputEvent),
        CONTRACT_TYPE(JustInTimeMarked),
        CONTRACT_TYPE(JustInTimeSource),
        CONTRACT_TYPE(SuggestionInputWindow),
        CONTRACT_TYPE(SuggestionInput),
        CONTRACT_TYPE(SuggestionInputScreenshot),
        CONTRACT_TYPE(SuggestionInputKeep),
        CONTRACT_TYPE(JustInTimeReasoning),
        CONTRACT_TYPE(JustInTimeParameters),
        CONTRACT_TYPE(JustInTimeSkip),
        CONTRACT_TYPE(JustInTimeDebug),
        CONTRACT_TYPE(JustInTimeAnnotation),
        CONTRACT_TYPE(JustInTimeSuggestion),
        CONTRACT_TYPE(JustInTimeResult),
        CONTRACT_TYPE(JustInTimeAcceptParameters),
        CONTRACT_TYPE(JustInTimeCloseParameters),
        // Meetings.
        CONTRACT_TYPE(MeetingAudio),
        CONTRACT_TYPE(MeetingTranscribeParameters),
        CONTRACT_TYPE(MeetingIDParameters),
        CONTRACT_TYPE(MeetingUpdate),
        CONTRACT_TYPE(MeetingNotes),
        CONTRACT_TYPE(RecordedMeeting),
        CONTRACT_TYPE(MeetingsSnapshot),
        // Knowledge.
        CONTRACT_TYPE(RoruzJob),
        CONTRACT_TYPE(AgentBackend),
        CONTRACT_TYPE(RoruzStatus),
        CONTRACT_TYPE(RoruzTreeNode),
        CONTRACT_TYPE(RoruzSnapshot),
        CONTRACT_TYPE(RoruzPageParameters),
        CONTRACT_TYPE(RoruzPage),
        // Access.
        CONTRACT_TYPE(OperationPointAccessSnapshotKind),
        CONTRACT_TYPE(OperationPointParameters),
        CONTRACT_TYPE(OperationPointAccessSnapshot),
        // Phone.
        CONTRACT_TYPE(PhoneState),
        CONTRACT_TYPE(PhoneSnapshot),
        CONTRACT_TYPE(PhoneConfirmParameters),
        // Privacy.
        CONTRACT_TYPE(PrivacyEntryKind),
        CONTRACT_TYPE(PrivacyActivityOutcome),
        CONTRACT_TYPE(PrivacyEntry),
        CONTRACT_TYPE(PrivacyActivity),
        CONTRACT_TYPE(PrivacySnapshot),
        CONTRACT_TYPE(PrivacySetExcludedParameters),
        CONTRACT_TYPE(PrivacyRemoveEntryParameters),
        // Runtime configuration and session.
        CONTRACT_TYPE(RuntimeConfiguration),
        CONTRACT_TYPE(RuntimeSessionParameters),
        // Artifact shares.
        CONTRACT_TYPE(ArtifactPathParameters),
        CONTRACT_TYPE(ArtifactShare),
        CONTRACT_TYPE(SharesListParameters),
        CONTRACT_TYPE(ShareIDParameters),
        // Suggestion feed and requests.
        CONTRACT_TYPE(InferenceBackend),
        CONTRACT_TYPE(SuggestionClose),
        CONTRACT_TYPE(SuggestionKind),
        CONTRACT_TYPE(SuggestionPhase),
        CONTRACT_TYPE(SuggestionStatus),
        CONTRACT_TYPE(SuggestionState),
        CONTRACT_TYPE(Suggestion),
        CONTRACT_TYPE(AutoRun),
        CONTRACT_TYPE(SlowSchedule),
        CONTRACT_TYPE(SuggestionReasoning),
        CONTRACT_TYPE(SuggestionPrefill),
        CONTRACT_TYPE(SuggestionsSnapshot),
        CONTRACT_TYPE(SuggestionFeedbackReaction),
        CONTRACT_TYPE(PlantedSuggestion),
        CONTRACT_TYPE(SuggestionCloseParameters),
        CONTRACT_TYPE(SuggestionFeedbackInput),
        CONTRACT_TYPE(SuggestionOnboardingParameters),
        CONTRACT_TYPE(SuggestionShowOnPhoneParameters),
        CONTRACT_TYPE(SuggestionPlantParameters),
        // Synced folders and time back.
        CONTRACT_TYPE(SyncedFolderKind),
        CONTRACT_TYPE(SyncedFolderState),
        CONTRACT_TYPE(SyncedFolder),
        CONTRACT_TYPE(AppFolderStatus),
        CONTRACT_TYPE(SyncedFoldersSnapshot),
        CONTRACT_TYPE(SyncedFoldersAddParameters),
        CONTRACT_TYPE(SyncedFolderParameters),
        CONTRACT_TYPE(TimeBackIdea),
        CONTRACT_TYPE(TimeBackIdeas),
        // Interface events and version flags.
        CONTRACT_TYPE(Event),
        CONTRACT_TYPE(DockToggleTrigger),
        CONTRACT_TYPE(OverlayDismissMethod),
        CONTRACT_TYPE(UIEventParameters),
        CONTRACT_TYPE(JustInTimeShows),
        CONTRACT_TYPE(VersionFlags),
        // Workspace.
        CONTRACT_TYPE(WorkspaceObserver),
        CONTRACT_TYPE(WorkspaceWriteGrant),
        CONTRACT_TYPE(WorkspaceState),
        CONTRACT_TYPE(WorkspaceConnectState),
        CONTRACT_TYPE(WorkspaceDeliveryMode),
        CONTRACT_TYPE(WorkspaceObserverStatus),
        CONTRACT_TYPE(WorkspaceSnapshot),
        CONTRACT_TYPE(WorkspaceConnectResult),
        CONTRACT_TYPE(WorkspaceConnectParameters),
        CONTRACT_TYPE(WorkspaceWriteGrantParameters),
    };
    return types;
}

} // namespace

FixtureTable loadFixtures(const std::string& family) {
    const std::string path = std::string(CONTRACTS_FIXTURES_DIR) + "/" + family + ".json";
    std::ifstream file(path);
    if (!file) {
        throw std::runtime_error("cannot open " + path);
    }
    std::stringstream text;
    text << file.rdbuf();
    const auto root = boost::json::parse(text.str()).as_object();

    FixtureTable table;
    if (const auto* cases = root.if_contains("roundTrip")) {
        for (const auto& c : cases->as_array()) {
            const auto& o = c.as_object();
            table.roundTrip.push_back({stringAt(o, "name"), stringAt(o, "type"), o.at("json")});
        }
    }
    if (const auto* cases = root.if_contains("bad")) {
        for (const auto& c : cases->as_array()) {
            const auto& o = c.as_object();
            table.bad.push_back({stringAt(o, "name"), stringAt(o, "type"), o.at("json"),
                                 stringAt(o, "kind"), stringAt(o, "path"),
                                 stringAt(o, "description")});
        }
    }
    return table;
}

const ContractType& contractType(const std::string& name) {
    const auto& types = registry();
    auto it = types.find(name);
    if (it == types.end()) {
        throw std::runtime_error("no contract type named " + name);
    }
    return it->second;
}

} // namespace torvane::contracts::testing
