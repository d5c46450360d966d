// Every runtime method: its name, its constant, its parameter and result records and its fixed
// time-out, checked against the stand-in host over real pipes.

#include "Torvane/runtime/RuntimeCalls.h"

#include "RuntimeTestSupport.h"
#include "Torvane/runtime/RuntimeMethod.h"
#include "Torvane/runtime/bridge/ResearchCalls.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <stdlib.h>
#include <type_traits>

using namespace torvane::runtime;
using namespace torvane::runtime::testing;
namespace contracts = torvane::contracts;
namespace settings = torvane::settings;

namespace {

struct Row {
    const char* name;
    const char* constant; // none for the methods written as literals
    bool sendsParameters;
    std::optional<double> timeout;
    // Starts the typed call.
    std::function<std::shared_ptr<struct Finish>(RuntimeClient&)> start;
};

struct Finish {
    bool done = false;
    std::string unreadable; // the decoding failure of a result that did not read
};

template <class T>
std::shared_ptr<Finish> started(QCoro::Task<T> task) {
    auto finish = std::make_shared<Finish>();
    [](QCoro::Task<T> t, std::shared_ptr<Finish> f) -> QCoro::Task<void> {
        try {
            co_await t;
        } catch (const torvane::contracts::DecodingError& e) {
            f->unreadable = e.what();
        } catch (...) {
        }
        f->done = true;
    }(std::move(task), finish);
    return finish;
}

std::optional<double> seconds(double s) {
    return s == 0 ? std::nullopt : std::optional<double>(s);
}

// The declared signature must be exactly the records of the row.
#define ROW0(fn, name, constant, Ret, timeout)                                                     \
    Row {                                                                                          \
        name, constant, false, seconds(timeout), [](RuntimeClient& c) {                            \
            static_assert(std::is_same_v<decltype(&RuntimeCalls::fn),                              \
                                         QCoro::Task<Ret> (*)(RuntimeClient&)>);                   \
            return started(RuntimeCalls::fn(c));                                                   \
        }                                                                                          \
    }
#define ROW1(fn, name, constant, P, Ret, timeout)                                                  \
    Row {                                                                                          \
        name, constant, true, seconds(timeout), [](RuntimeClient& c) {                             \
            static_assert(std::is_same_v<decltype(&RuntimeCalls::fn),                              \
                                         QCoro::Task<Ret> (*)(RuntimeClient&, const P&)>);         \
            return started(RuntimeCalls::fn(c, P{}));                                              \
        }                                                                                          \
    }

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
    ROW0(browserSnapshot, "browser.snapshot", RuntimeMethod::browserSnapshot, contracts::BrowserSnapshot, 0),
    ROW0(browserConnect, "browser.connect", RuntimeMethod::browserConnect, contracts::BrowserSnapshot, 0),
    ROW0(browserPageText, "browser.pageText", RuntimeMethod::browserPageText, std::optional<contracts::BrowserPageText>, 5),
    ROW0(chatSnapshot, "chat.snapshot", RuntimeMethod::chatSnapshot, void, 0),
    ROW0(executionsSnapshot, "executions.snapshot", RuntimeMethod::executionsSnapshot, std::optional<contracts::ExecutionsSnapshot>, 0),
    ROW0(homeFoldersSnapshot, "homeFolders.snapshot", RuntimeMethod::homeFoldersSnapshot, std::optional<contracts::HomeFoldersSnapshot>, 0),
    ROW0(roruzSnapshot, "roruz.snapshot", RuntimeMethod::roruzSnapshot, std::optional<contracts::RoruzSnapshot>, 0),
    ROW0(roruzRunNow, "roruz.runNow", RuntimeMethod::roruzRunNow, std::optional<contracts::RoruzSnapshot>, 0),
    ROW0(phoneSnapshot, "phone.snapshot", RuntimeMethod::phoneSnapshot, std::optional<contracts::PhoneSnapshot>, 0),
    ROW0(privacySnapshot, "privacy.snapshot", RuntimeMethod::privacySnapshot, contracts::PrivacySnapshot, 0),
    ROW0(recorderSnapshot, "recorder.snapshot", RuntimeMethod::recorderSnapshot, RecorderSnapshot, 0),
    ROW0(recorderListCaptures, "recorder.listCaptures", RuntimeMethod::recorderListCaptures, std::vector<CaptureRecord>, 0),
    ROW0(recorderStart, "recorder.start", RuntimeMethod::recorderStart, std::optional<RecorderSnapshot>, 0),
    ROW0(recorderPause, "recorder.pause", RuntimeMethod::recorderPause, std::optional<RecorderSnapshot>, 0),
    ROW0(recorderStop, "recorder.stop", RuntimeMethod::recorderStop, std::optional<RecorderSnapshot>, 0),
    ROW0(suggestionsSnapshot, "suggestions.snapshot", RuntimeMethod::suggestionsSnapshot, contracts::SuggestionsSnapshot, 0),
    ROW0(suggestionsGenerate, "suggestions.generate", RuntimeMethod::suggestionsGenerate, std::optional<contracts::SuggestionsSnapshot>, 0),
    ROW0(suggestionsReplayFirstRun, "suggestions.replayFirstRun", RuntimeMethod::suggestionsReplayFirstRun, void, 0),
    ROW0(suggestionsGenerateSlow, "suggestions.generateSlow", RuntimeMethod::suggestionsGenerateSlow, std::optional<contracts::SuggestionsSnapshot>, 0),
    ROW0(suggestionsStartMorningBrief, "suggestions.startMorningBrief", RuntimeMethod::suggestionsStartMorningBrief, std::optional<contracts::SuggestionsSnapshot>, 0),
    ROW0(suggestionsClear, "suggestions.clear", RuntimeMethod::suggestionsClear, std::optional<contracts::SuggestionsSnapshot>, 0),
    ROW0(syncedFoldersSnapshot, "syncedFolders.snapshot", RuntimeMethod::syncedFoldersSnapshot, contracts::SyncedFoldersSnapshot, 0),
    ROW0(timeBackIdeas, "timeBack.ideas", RuntimeMethod::timeBackIdeas, std::optional<contracts::TimeBackIdeas>, 0),
    ROW0(vaultPairingStart, "vault.pairing.start", nullptr, std::optional<DevicePairing>, 0),
    ROW0(vaultPairingStatus, "vault.pairing.status", nullptr, std::optional<DevicePairing>, 0),
    ROW0(vaultPairingCancel, "vault.pairing.cancel", nullptr, void, 0),
    ROW0(vaultRecoveryStatus, "vault.recovery.status", nullptr, std::optional<Status>, 0),
    ROW0(vaultRecoveryCreate, "vault.recovery.create", nullptr, Created, 0),
    ROW0(versionsStatus, "versions.status", RuntimeMethod::versionsStatus, settings::versions::VersionsStatus, 0),
    ROW0(versionsResync, "versions.resync", RuntimeMethod::versionsResync, settings::versions::VersionsStatus, 0),
    ROW0(workspaceSnapshot, "workspace.snapshot", RuntimeMethod::workspaceSnapshot, contracts::WorkspaceSnapshot, 0),
    ROW0(workspaceDisconnect, "workspace.disconnect", RuntimeMethod::workspaceDisconnect, std::optional<contracts::WorkspaceSnapshot>, 0),
    ROW0(workspaceSync, "workspace.sync", RuntimeMethod::workspaceSync, std::optional<contracts::WorkspaceSnapshot>, 0),
    ROW0(workspaceAuthorization, "workspace.authorization", nullptr, std::optional<WorkspaceAuthorization>, 0),
    ROW1(analyticsTrack, "analytics.track", RuntimeMethod::analyticsTrack, contracts::UIEventParameters, void, 0),
    ROW1(appConfigure, "app.configure", RuntimeMethod::appConfigure, contracts::RuntimeConfiguration, RuntimeProtocolResponse, 120),
    ROW1(appFolderAdd, "appFolder.add", RuntimeMethod::appFolderAdd, contracts::AppFolderAddParameters, contracts::AppFolderAddResult, 0),
    ROW1(browserShowTask, "browser.showTask", RuntimeMethod::browserShowTask, contracts::BrowserTaskParameters, void, 0),
    ROW1(browserPageMark, "browser.pageMark", RuntimeMethod::browserPageMark, contracts::BrowserPageMarkParameters, std::optional<contracts::BrowserPageMarkResult>, 5),
    ROW1(chatGet, "chat.get", RuntimeMethod::chatGet, contracts::ChatIDParameters, std::optional<contracts::Chat>, 0),
    ROW1(chatActivity, "chat.activity", RuntimeMethod::chatActivity, contracts::ChatActivityParameters, std::optional<contracts::ChatActivity>, 0),
    ROW1(chatMarkRead, "chat.markRead", RuntimeMethod::chatMarkRead, contracts::ChatMarkReadParameters, void, 0),
    ROW1(chatSave, "chat.save", RuntimeMethod::chatSave, contracts::ChatSaveParameters, void, 0),
    ROW1(chatHide, "chat.hide", RuntimeMethod::chatHide, contracts::ChatHideParameters, void, 0),
    ROW1(chatEditMessage, "chat.editMessage", RuntimeMethod::chatEditMessage, contracts::ChatEditMessageParameters, contracts::ChatSendResult, 0),
    ROW1(chatDeleteMessage, "chat.deleteMessage", RuntimeMethod::chatDeleteMessage, contracts::ChatMessageParameters, void, 0),
    ROW1(chatDelete, "chat.delete", RuntimeMethod::chatDelete, contracts::ChatIDParameters, void, 0),
    ROW1(chatSend, "chat.send", RuntimeMethod::chatSend, contracts::ChatSendParameters, contracts::ChatSendResult, 0),
    ROW1(chatSendWithCurrentScreen, "chat.sendWithCurrentScreen", RuntimeMethod::chatSendWithCurrentScreen, contracts::ChatSendParameters, contracts::ChatSendResult, 0),
    ROW1(chatSearch, "chat.search", RuntimeMethod::chatSearch, contracts::SearchParameters, std::vector<std::string>, 0),
    ROW1(chatStop, "chat.stop", RuntimeMethod::chatStop, contracts::ChatIDParameters, contracts::ChatStopResult, 0),
    ROW1(chatOpenLink, "chat.openLink", RuntimeMethod::chatOpenLink, contracts::URLParameters, void, 0),
    ROW1(chatSharesCreate, "chatShares.create", RuntimeMethod::chatSharesCreate, contracts::ChatShareCreateParameters, contracts::ChatShare, 600),
    ROW1(chatSharesList, "chatShares.list", RuntimeMethod::chatSharesList, contracts::ChatIDParameters, std::vector<contracts::ChatShare>, 0),
    ROW1(chatSharesRevoke, "chatShares.revoke", RuntimeMethod::chatSharesRevoke, contracts::ShareIDParameters, void, 0),
    ROW1(chatSharesImport, "chatShares.import", RuntimeMethod::chatSharesImport, contracts::ChatShareImportParameters, contracts::ChatShareImportResult, 600),
    ROW1(dataApiCall, "dataApi.call", RuntimeMethod::dataApiCall, DataAPICall, DataAPIReply, 65),
    ROW1(executionsFeedback, "executions.feedback", RuntimeMethod::executionsFeedback, contracts::ExecutionFeedbackParameters, void, 0),
    ROW1(executionsExecute, "executions.execute", RuntimeMethod::executionsExecute, contracts::ExecuteParameters, contracts::ExecuteResult, 0),
    ROW1(executionsOpenResult, "executions.openResult", RuntimeMethod::executionsOpenResult, contracts::ChatIDParameters, void, 30),
    ROW1(executionsAnswerInput, "executions.answerInput", RuntimeMethod::executionsAnswerInput, contracts::ExecutionInputAnswerParameters, contracts::ExecuteResult, 30),
    ROW1(executionsArtifactPath, "executions.artifactPath", RuntimeMethod::executionsArtifactPath, contracts::ArtifactPathParameters, ArtifactPathResponse, 30),
    ROW1(homeFoldersAct, "homeFolders.act", RuntimeMethod::homeFoldersAct, HomeOrganization::ActParameters, std::optional<contracts::HomeFoldersSnapshot>, 30),
    ROW1(meetingGet, "meeting.get", RuntimeMethod::meetingGet, contracts::MeetingIDParameters, std::optional<contracts::MeetingUpdate>, 0),
    ROW1(meetingNotesMake, "meeting.notes.make", RuntimeMethod::meetingNotesMake, contracts::MeetingIDParameters, void, 0),
    ROW1(roruzGetPage, "roruz.getPage", RuntimeMethod::roruzGetPage, contracts::RoruzPageParameters, std::optional<contracts::RoruzPage>, 0),
    ROW1(networkChanged, "network.changed", RuntimeMethod::networkChanged, NetworkStatus, void, 0),
    ROW1(operationPointAccessSnapshot, "operationPointAccess.snapshot", RuntimeMethod::operationPointAccessSnapshot, contracts::OperationPointParameters, contracts::OperationPointAccessSnapshot, 0),
    ROW1(operationPointAccessRequest, "operationPointAccess.request", RuntimeMethod::operationPointAccessRequest, contracts::OperationPointParameters, contracts::OperationPointAccessSnapshot, 120),
    ROW1(phoneStartPairing, "phone.startPairing", RuntimeMethod::phoneStartPairing, NoParameters, contracts::PhoneSnapshot, 0),
    ROW1(phoneConfirm, "phone.confirm", RuntimeMethod::phoneConfirm, contracts::PhoneConfirmParameters, contracts::PhoneSnapshot, 0),
    ROW1(phoneCancel, "phone.cancel", RuntimeMethod::phoneCancel, NoParameters, contracts::PhoneSnapshot, 0),
    ROW1(phoneDisconnect, "phone.disconnect", RuntimeMethod::phoneDisconnect, NoParameters, contracts::PhoneSnapshot, 86400),
    ROW1(privacySetExcluded, "privacy.setExcluded", RuntimeMethod::privacySetExcluded, contracts::PrivacySetExcludedParameters, contracts::PrivacySnapshot, 0),
    ROW1(privacyRemoveEntry, "privacy.removeEntry", RuntimeMethod::privacyRemoveEntry, contracts::PrivacyRemoveEntryParameters, contracts::PrivacySnapshot, 0),
    ROW1(sharesCreate, "shares.create", RuntimeMethod::sharesCreate, contracts::ArtifactPathParameters, contracts::ArtifactShare, 0),
    ROW1(sharesList, "shares.list", RuntimeMethod::sharesList, contracts::SharesListParameters, std::vector<contracts::ArtifactShare>, 0),
    ROW1(sharesRevoke, "shares.revoke", RuntimeMethod::sharesRevoke, contracts::ShareIDParameters, void, 0),
    ROW1(suggestionsJustInTime, "suggestions.justInTime", RuntimeMethod::suggestionsJustInTime, contracts::JustInTimeParameters, contracts::JustInTimeResult, 0),
    ROW1(suggestionsAcceptJustInTime, "suggestions.acceptJustInTime", RuntimeMethod::suggestionsAcceptJustInTime, contracts::JustInTimeAcceptParameters, contracts::Suggestion, 0),
    ROW1(suggestionsCloseJustInTime, "suggestions.closeJustInTime", RuntimeMethod::suggestionsCloseJustInTime, contracts::JustInTimeCloseParameters, void, 0),
    ROW1(suggestionsSetOnboarding, "suggestions.setOnboarding", RuntimeMethod::suggestionsSetOnboarding, contracts::SuggestionOnboardingParameters, void, 0),
    ROW1(suggestionsPlant, "suggestions.plant", RuntimeMethod::suggestionsPlant, contracts::SuggestionPlantParameters, void, 0),
    ROW1(suggestionsShowOnPhone, "suggestions.showOnPhone", RuntimeMethod::suggestionsShowOnPhone, contracts::SuggestionShowOnPhoneParameters, void, 0),
    ROW1(suggestionsRespond, "suggestions.respond", RuntimeMethod::suggestionsRespond, contracts::SuggestionFeedbackInput, void, 0),
    ROW1(suggestionsClose, "suggestions.close", RuntimeMethod::suggestionsClose, contracts::SuggestionCloseParameters, void, 0),
    ROW1(syncedFoldersAdd, "syncedFolders.add", RuntimeMethod::syncedFoldersAdd, contracts::SyncedFoldersAddParameters, contracts::SyncedFoldersSnapshot, 0),
    ROW1(syncedFoldersRemove, "syncedFolders.remove", RuntimeMethod::syncedFoldersRemove, contracts::SyncedFolderParameters, contracts::SyncedFoldersSnapshot, 0),
    ROW1(syncedFoldersConfirmDeletions, "syncedFolders.confirmDeletions", RuntimeMethod::syncedFoldersConfirmDeletions, contracts::SyncedFolderParameters, contracts::SyncedFoldersSnapshot, 0),
    ROW1(vaultPrepare, "vault.prepare", nullptr, contracts::RuntimeSessionParameters, Preparation, 86400),
    ROW1(versionsCheck, "versions.check", RuntimeMethod::versionsCheck, VersionSaveParameters, VersionCheckResult, 0),
    ROW1(versionsChoose, "versions.choose", RuntimeMethod::versionsChoose, VersionChoiceParameters, settings::versions::VersionsStatus, 0),
    ROW1(versionsSave, "versions.save", RuntimeMethod::versionsSave, VersionSaveParameters, settings::versions::VersionsStatus, 0),
    ROW1(versionsDelete, "versions.delete", RuntimeMethod::versionsDelete, VersionDeleteParameters, settings::versions::VersionsStatus, 0),
    ROW1(versionsSaveState, "versions.saveState", RuntimeMethod::versionsSaveState, VersionDeleteParameters, settings::versions::VersionsStatus, 0),
    ROW1(versionsDeleteState, "versions.deleteState", RuntimeMethod::versionsDeleteState, VersionDeleteParameters, settings::versions::VersionsStatus, 0),
    ROW1(workspaceConnect, "workspace.connect", RuntimeMethod::workspaceConnect, contracts::WorkspaceConnectParameters, contracts::WorkspaceConnectResult, 0),
    ROW1(workspaceAuthorizeWrite, "workspace.authorizeWrite", RuntimeMethod::workspaceAuthorizeWrite, contracts::WorkspaceWriteGrantParameters, contracts::WorkspaceConnectResult, 0),
        // The methods whose time-out or parameters depend on why they are sent.
        Row{"session.set", RuntimeMethod::sessionSet, true, 86400,
            [](RuntimeClient& c) {
                return started(RuntimeCalls::sessionSet(
                    c, {}, RuntimeCalls::SessionSetPurpose::signedInSession));
            }},
        Row{"session.set", RuntimeMethod::sessionSet, true, std::nullopt,
            [](RuntimeClient& c) {
                return started(RuntimeCalls::sessionSet(
                    c, {}, RuntimeCalls::SessionSetPurpose::proactiveSwitch));
            }},
        Row{"session.clear", RuntimeMethod::sessionClear, true, 125,
            [](RuntimeClient& c) {
                return started(
                    RuntimeCalls::sessionClear(c, RuntimeCalls::SessionClearReason::withdrawal));
            }},
        Row{"session.clear", RuntimeMethod::sessionClear, false, 125,
            [](RuntimeClient& c) {
                return started(
                    RuntimeCalls::sessionClear(c, RuntimeCalls::SessionClearReason::shutdown));
            }},
        Row{"meeting.transcribe", RuntimeMethod::meetingTranscribe, true, 60,
            [](RuntimeClient& c) {
                return started(RuntimeCalls::meetingTranscribe(
                    c, contracts::MeetingTranscribeParameters{},
                    RuntimeCalls::MeetingTranscribeContent::audio));
            }},
        Row{"meeting.transcribe", RuntimeMethod::meetingTranscribe, true, 60,
            [](RuntimeClient& c) {
                return started(RuntimeCalls::meetingTranscribe(
                    c, JSONValue::encode(contracts::MeetingTranscribeParameters{}),
                    RuntimeCalls::MeetingTranscribeContent::audio));
            }},
        Row{"meeting.transcribe", RuntimeMethod::meetingTranscribe, true, 10,
            [](RuntimeClient& c) {
                return started(RuntimeCalls::meetingTranscribe(
                    c, contracts::MeetingTranscribeParameters{},
                    RuntimeCalls::MeetingTranscribeContent::missingAudio));
            }},
        Row{"vault.pairing.join", nullptr, true, 310,
            [](RuntimeClient& c) { return started(RuntimeCalls::vaultPairingJoin(c, "1234")); }},
        Row{"vault.recovery.use", nullptr, true, 310,
            [](RuntimeClient& c) { return started(RuntimeCalls::vaultRecoveryUse(c, "abcd")); }},
        Row{"research", nullptr, true, 86400,
            [](RuntimeClient& c) {
                static_assert(std::is_same_v<decltype(&RuntimeCalls::research),
                                             QCoro::Task<torvane::identity::ResearchConsent> (*)(
                                                 RuntimeClient&, const ResearchParameters&)>);
                return started(RuntimeCalls::research(c, {.action = "set", .enabled = false, .revision = "2"}));
            }},
        Row{"research", nullptr, true, std::nullopt,
            [](RuntimeClient& c) { return started(RuntimeCalls::researchReread(c)); }},
    };
    return table;
}

class RuntimeCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        timers = std::make_shared<ManualTimerSource>();
        client = std::make_unique<RuntimeClient>(timers);
        client->start(standInHost(sourceDir));
    }
    void TearDown() override { stopHostCleanly(*client); }

    std::shared_ptr<ManualTimerSource> timers;
    std::unique_ptr<RuntimeClient> client;
};

} // namespace

TEST_F(RuntimeCallsTest, EveryMethodHasItsNameConstantRecordsAndTimeOut) {
    std::set<std::string> names;
    std::set<std::string> constants;
    for (const auto& row : rows()) {
        names.insert(row.name);
        if (row.constant) {
            EXPECT_STREQ(row.constant, row.name);
            constants.insert(row.constant);
        }
    }
    EXPECT_EQ(names.size(), 104u);
    EXPECT_EQ(constants.size(), 94u);

    for (const auto& row : rows()) {
        auto finish = row.start(*client);
        // The time-out is armed when the request is registered.
        const auto limit = timers->untilNext();
        EXPECT_EQ(limit.has_value(), row.timeout.has_value()) << row.name;
        if (limit && row.timeout) {
            EXPECT_DOUBLE_EQ(std::chrono::duration<double>(*limit).count(), *row.timeout)
                << row.name;
        }
        ASSERT_TRUE(spinUntil([&] { return finish->done; })) << row.name;
        // What the stand-in host answers from memory reads as the method's result.
        EXPECT_EQ(finish->unreadable, "") << row.name;
    }

    while (client->events().tryNext()) {
    }
    // What the host received, in order: each method's name and whether it carried parameters.
    auto journal = await(client->call<JSONValue>("test.journal"));
    ASSERT_FALSE(journal.error) << journal.errorText();
    const auto received = *journal.value->member("received");
    ASSERT_EQ(received.size(), rows().size());
    for (std::size_t i = 0; i < rows().size(); ++i) {
        const auto message = *received.at(i);
        EXPECT_EQ(message.member("method"), JSONValue(rows()[i].name)) << i;
        EXPECT_EQ(message.member("params").has_value(), rows()[i].sendsParameters)
            << rows()[i].name;
    }
    EXPECT_EQ(received.at(rows().size() - 9)->member("params"),
              JSONValue::object({{"signOut", true}}));
    EXPECT_EQ(received.at(rows().size() - 4)->member("params"),
              JSONValue::object({{"code", "1234"}}));
    EXPECT_EQ(received.at(rows().size() - 1)->member("params"),
              JSONValue::object({{"action", "get"}, {"revision", ""}}));
}

TEST_F(RuntimeCallsTest, TheStandInHostKeepsWhatItIsToldAndTellsOfEachChange) {
    auto sent = await(RuntimeCalls::chatSend(
        *client, {.chatId = "chat_1", .clientMessageId = "M-1", .text = "Plan my trip"}));
    ASSERT_FALSE(sent.error) << sent.errorText();
    EXPECT_TRUE(sent.value->accepted);
    auto updated = client->events().tryNext();
    ASSERT_TRUE(updated && updated->get<RuntimeEvent::ChatUpdated>());
    const auto& update = updated->get<RuntimeEvent::ChatUpdated>()->update;
    ASSERT_EQ(update.chats.size(), 1u);
    EXPECT_EQ(update.chats[0].messages.at(0)->text, "Plan my trip");
    ASSERT_TRUE(update.snapshot);
    EXPECT_EQ(update.snapshot->chats.at(0).id, "chat_1");

    auto chat = await(RuntimeCalls::chatGet(*client, {.chatId = "chat_1"}));
    ASSERT_TRUE(chat.value && *chat.value);
    EXPECT_EQ((*chat.value)->title, "Plan my trip");
    auto found = await(RuntimeCalls::chatSearch(*client, {.query = "trip"}));
    EXPECT_EQ(found.value, std::vector<std::string>{"chat_1"});
    EXPECT_EQ(
        await(RuntimeCalls::chatMarkRead(*client, {.chatId = "nope", .through = "m"})).errorText(),
        "No chat with this id.");

    auto recording = await(RuntimeCalls::recorderStart(*client));
    ASSERT_TRUE(recording.value && *recording.value);
    EXPECT_EQ((*recording.value)->state, RecorderState::recording);
    while (auto e = client->events().tryNext()) {
        if (const auto* r = e->get<RuntimeEvent::RecorderUpdated>()) {
            EXPECT_EQ(r->snapshot.state, RecorderState::recording);
        }
    }
    EXPECT_EQ(await(RuntimeCalls::recorderSnapshot(*client)).value->state,
              RecorderState::recording);

    auto excluded = await(RuntimeCalls::privacySetExcluded(
        *client,
        {.excluded = true, .kind = contracts::PrivacyEntryKind::website, .value = "bank.example"}));
    ASSERT_FALSE(excluded.error) << excluded.errorText();
    ASSERT_EQ(excluded.value->entries.size(), 1u);
    EXPECT_TRUE(excluded.value->entries[0].excluded);
}

namespace {

// The host answers each of these methods with success and no result at all.
class BareAnswersTest : public RuntimeCallsTest {
protected:
    void SetUp() override {
        app();
        timers = std::make_shared<ManualTimerSource>();
        client = std::make_unique<RuntimeClient>(timers);
        client->start(standInHost(
            sourceDir,
            {{"TORVANE_RUNTIME_SCENARIO",
              (sourceDir / "tests/Torvane/runtime/fixtures/bare-answers.json").string()}}));
    }
};

template <class T>
bool absent(const Outcome<std::optional<T>>& outcome) {
    return !outcome.error && outcome.value && !outcome.value->has_value();
}

template <class T>
bool unreadable(const Outcome<T>& outcome) {
    try {
        if (outcome.error) {
            std::rethrow_exception(outcome.error);
        }
    } catch (const torvane::contracts::DecodingError&) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace

TEST_F(BareAnswersTest, NoResultIsNoRecordForOptionalResultsAndAFailureForRequiredOnes) {
    auto& c = *client;
    EXPECT_TRUE(absent(await(RuntimeCalls::chatGet(c, {}))));
    EXPECT_TRUE(absent(await(RuntimeCalls::chatActivity(c, {}))));
    EXPECT_TRUE(absent(await(RuntimeCalls::roruzGetPage(c, {}))));
    EXPECT_TRUE(absent(await(RuntimeCalls::phoneSnapshot(c))));
    EXPECT_TRUE(absent(await(RuntimeCalls::recorderStart(c))));
    EXPECT_TRUE(absent(await(RuntimeCalls::suggestionsGenerate(c))));
    EXPECT_TRUE(absent(await(RuntimeCalls::workspaceSync(c))));
    EXPECT_TRUE(absent(await(RuntimeCalls::vaultPairingStart(c))));
    EXPECT_TRUE(absent(await(RuntimeCalls::vaultRecoveryStatus(c))));
    EXPECT_TRUE(absent(await(RuntimeCalls::timeBackIdeas(c))));
    EXPECT_TRUE(absent(await(RuntimeCalls::workspaceAuthorization(c))));

    EXPECT_TRUE(unreadable(await(RuntimeCalls::chatSend(c, {}))));
    EXPECT_TRUE(unreadable(await(RuntimeCalls::executionsExecute(c, {}))));
    EXPECT_TRUE(unreadable(await(RuntimeCalls::phoneConfirm(c, {}))));
    EXPECT_TRUE(unreadable(await(RuntimeCalls::recorderSnapshot(c))));
    EXPECT_TRUE(unreadable(await(RuntimeCalls::suggestionsSnapshot(c))));
    EXPECT_TRUE(unreadable(await(RuntimeCalls::privacySetExcluded(c, {}))));
    EXPECT_TRUE(unreadable(await(RuntimeCalls::vaultRecoveryCreate(c))));
    EXPECT_TRUE(unreadable(await(RuntimeCalls::versionsChoose(c, {}))));

    EXPECT_FALSE(await(RuntimeCalls::chatMarkRead(c, {})).error);
    EXPECT_FALSE(await(RuntimeCalls::chatSnapshot(c)).error);
    EXPECT_FALSE(await(RuntimeCalls::analyticsTrack(c, {})).error);
    EXPECT_FALSE(await(RuntimeCalls::meetingNotesMake(c, {})).error);
    EXPECT_FALSE(await(RuntimeCalls::suggestionsRespond(c, {})).error);
    EXPECT_FALSE(await(RuntimeCalls::suggestionsClose(c, {})).error);
    EXPECT_FALSE(await(RuntimeCalls::suggestionsCloseJustInTime(c, {})).error);
    EXPECT_FALSE(await(RuntimeCalls::sharesRevoke(c, {})).error);
    EXPECT_FALSE(await(RuntimeCalls::vaultPairingJoin(c, "1234")).error);
    // The link stays up after results that did not read.
    EXPECT_TRUE(client->isRunning());
}
