// What the records offer beyond their members: titles, answer forms, patches and merges.

#include "Torvane/contracts/AccessRecords.h"
#include "Torvane/contracts/BrowserRecords.h"
#include "Torvane/contracts/ChatListRecords.h"
#include "Torvane/contracts/ChatRecords.h"
#include "Torvane/contracts/ExecutionRecords.h"
#include "Torvane/contracts/HomeFolderRecords.h"
#include "Torvane/contracts/InterfaceEventRecords.h"
#include "Torvane/contracts/KnowledgeRecords.h"
#include "Torvane/contracts/MeetingRecords.h"
#include "Torvane/contracts/PrivacyRecords.h"
#include "Torvane/contracts/SuggestionRecords.h"
#include "Torvane/contracts/WorkspaceRecords.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

namespace torvane::contracts {
namespace {

TEST(ExecutionRecords, TitleIsTheResultLabelOnlyForASucceededRun) {
    Execution run{.status = ExecutionStatus::running, .suggestionTitle = "Plan the trip"};
    run.result = ExecutionResult{.kind = ResultKindEnum::text, .label = "Trip plan"};
    EXPECT_EQ(run.title(), "Plan the trip");
    run.status = ExecutionStatus::succeeded;
    EXPECT_EQ(run.title(), "Trip plan");
    run.result->label.reset();
    EXPECT_EQ(run.title(), "Plan the trip");
    EXPECT_TRUE(isActive(ExecutionStatus::pending));
    EXPECT_FALSE(isActive(ExecutionStatus::failed));
}

TEST(ChatListRecords, AnswerFormFollowsAccessAndTheNonBlankOptions) {
    using Kind = ExecutionInputRequest::AnswerForm::Kind;
    struct Case {
        std::optional<OperationPoint> access;
        std::optional<std::vector<std::string>> options;
        Kind kind;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {OperationPoint::browserUse, std::vector<std::string>{"a", "b"}, Kind::accessGrant, {}},
        {std::nullopt, std::nullopt, Kind::freeAnswer, {}},
        {std::nullopt, std::vector<std::string>{}, Kind::freeAnswer, {}},
        {std::nullopt, std::vector<std::string>{" ", "\n\t"}, Kind::freeAnswer, {}},
        {std::nullopt,
         std::vector<std::string>{"  ", " Tomorrow\n"},
         Kind::proposedValue,
         {"Tomorrow"}},
        {std::nullopt, std::vector<std::string>{"Yes", "", "No "}, Kind::choice, {"Yes", "No"}},
        // Blank in the Unicode sense too: a no-break space, an ideographic space, a line
        // separator; letters and marks at the edges stay.
        {std::nullopt,
         std::vector<std::string>{"\u00A0", "\u3000\u2028", "\u2003Caf\u00E9\u00A0\n"},
         Kind::proposedValue,
         {"Caf\u00E9"}},
        {std::nullopt,
         std::vector<std::string>{"\u00E9", "e\u0301 "},
         Kind::choice,
         {"\u00E9", "e\u0301"}},
        // Broken UTF-8 that would decode to a space (an overlong or a stray continuation) is
        // not blank.
        {std::nullopt,
         std::vector<std::string>{"\xC0\xA0", "\x82\xA0"},
         Kind::choice,
         {"\xC0\xA0", "\x82\xA0"}},
    };
    for (const auto& c : cases) {
        const ExecutionInputRequest request{.access = c.access, .options = c.options};
        const auto form = request.answerForm();
        EXPECT_EQ(form.kind, c.kind);
        EXPECT_EQ(form.options, c.left);
    }
}

ChatActivityEntry step(std::string id, std::string text) {
    return {.detail = "",
            .group = "g",
            .icon = "i",
            .id = std::move(id),
            .kind = ChatActivityEntryKind::action,
            .status = BrowserTaskStatus::running,
            .text = std::move(text)};
}

TEST(ChatListRecords, ActivityMergeKeepsTheTurnAndReplacesStepsInPlace) {
    const ChatActivity held{.clientMessageId = "A",
                            .entries = {step("1", "one"), step("2", "two")},
                            .status = BrowserTaskStatus::running};
    // Another turn replaces the held activity.
    const ChatActivity otherTurn{
        .clientMessageId = "B", .entries = {}, .status = BrowserTaskStatus::completed};
    EXPECT_EQ(held.merging(otherTurn), otherTurn);
    // The same turn without entries keeps the steps and takes the status.
    const auto statusOnly =
        held.merging({.clientMessageId = "A", .entries = {}, .status = BrowserTaskStatus::failed});
    EXPECT_EQ(statusOnly.entries, held.entries);
    EXPECT_EQ(statusOnly.status, BrowserTaskStatus::failed);
    // Newer steps replace theirs in place; new ones follow.
    const auto merged = held.merging({.clientMessageId = "A",
                                      .entries = {step("3", "three"), step("1", "ONE")},
                                      .status = BrowserTaskStatus::completed});
    ASSERT_EQ(merged.entries.size(), 3u);
    EXPECT_EQ(merged.entries[0].text, "ONE");
    EXPECT_EQ(merged.entries[1].text, "two");
    EXPECT_EQ(merged.entries[2].text, "three");
}

ChatSummary summary(std::string id, std::string title = "") {
    return {.createdAt = "t",
            .id = std::move(id),
            .messageCount = 0,
            .textedAt = {},
            .title = std::move(title),
            .updatedAt = "t"};
}

std::vector<std::string> ids(const ChatSnapshot& s) {
    std::vector<std::string> out;
    for (const auto& c : s.chats) {
        out.push_back(c.id);
    }
    return out;
}

TEST(ChatListRecords, PatchKeepsOrderReplacesInPlaceAndAppendsNewChats) {
    const ThreadState idle{.canStop = false,
                           .controls = ThreadControls::reply,
                           .kind = ThreadKind::chat,
                           .phase = ThreadPhase::idle};
    ChatSnapshot held{.chats = {summary("a"), summary("b"), summary("c")}};
    held.threads = {{"a", idle}, {"b", idle}};
    held.status.failures = {{"a", "old"}};
    held.status.activity = {
        {"a",
         {.clientMessageId = "A",
          .entries = {step("1", "one")},
          .status = BrowserTaskStatus::running}},
        {"b", {.clientMessageId = "B", .entries = {}, .status = BrowserTaskStatus::running}}};

    ChatPatch patch{.chats = {summary("d"), summary("b", "new b")}, .removed = {"a"}};
    patch.threads = {{"d", idle}};
    // Without a status the tables stay.
    auto next = held.applying(patch);
    EXPECT_EQ(ids(next), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(next.chats[0].title, "new b");
    EXPECT_EQ(next.threads.size(), 2u);
    EXPECT_TRUE(next.threads.contains("b") && next.threads.contains("d"));
    EXPECT_EQ(next.status, held.status);

    // With a status: failures and progress replaced whole, activity merged per chat, chats
    // missing from the patch's table lose theirs.
    patch.status = ChatStatus{};
    patch.status->activity = {{"a",
                               {.clientMessageId = "A",
                                .entries = {step("2", "two")},
                                .status = BrowserTaskStatus::completed}}};
    next = held.applying(patch);
    EXPECT_TRUE(next.status.failures.empty());
    ASSERT_EQ(next.status.activity.size(), 1u);
    EXPECT_EQ(next.status.activity.at("a").entries.size(), 2u);
    EXPECT_EQ(next.status.activity.at("a").status, BrowserTaskStatus::completed);
}

TEST(ChatListRecords, SummaryRebuildsItsSuggestion) {
    auto s = summary("a");
    EXPECT_FALSE(s.suggestion());
    s.suggestionUpdatedAt = "u";
    s.suggestionRepeats = "weekly";
    s.entries = {
        {.createdAt = "t", .kind = FluffyKind::suggestion, .revision = 1, .shortLabel = "Draft"}};
    const auto suggestion = s.suggestion();
    ASSERT_TRUE(suggestion);
    EXPECT_EQ(suggestion->updatedAt, "u");
    EXPECT_EQ(suggestion->repeats, "weekly");
    EXPECT_EQ(suggestion->revisions, s.entries);
}

TEST(ChatRecords, SharedMessagesAreTheRecordMessagesAmongTheSharedEntries) {
    const auto message = [](std::string id) {
        return ChatEntry{.kind = PurpleKind::message,
                         .message = Message(ChatMessage{.capturedLocalTime = "",
                                                        .createdAt = "t",
                                                        .id = std::move(id),
                                                        .role = ChatRole::user,
                                                        .text = "x"})};
    };
    Chat chat{.entries = {message("m1"),
                          {.kind = PurpleKind::message, .message = Message("text form")},
                          {.kind = PurpleKind::suggestion},
                          message("m2"),
                          message("m3")}};
    EXPECT_TRUE(chat.sharedMessageIds().empty());
    chat.sharedEntries = 0;
    EXPECT_TRUE(chat.sharedMessageIds().empty());
    chat.sharedEntries = 4;
    EXPECT_EQ(chat.sharedMessageIds(), (std::vector<std::string>{"m1", "m2"}));
    chat.sharedEntries = 99;
    EXPECT_EQ(chat.sharedMessageIds(), (std::vector<std::string>{"m1", "m2", "m3"}));
    chat.sharedEntries = -1;
    EXPECT_TRUE(chat.sharedMessageIds().empty());
}

TEST(BrowserRecords, InstalledAndAccessFollowEnabledAndState) {
    struct Case {
        bool enabled;
        BrowserConnectionState state;
        bool installed, access;
    };
    const Case cases[] = {
        {true, BrowserConnectionState::ready, true, true},
        {true, BrowserConnectionState::disconnected, true, true},
        {false, BrowserConnectionState::ready, false, false},
        {true, BrowserConnectionState::error, false, true},
        {true, BrowserConnectionState::needsExtension, false, false},
        {true, BrowserConnectionState::disabled, false, true},
    };
    for (const auto& c : cases) {
        const BrowserConnectionSnapshot s{.enabled = c.enabled, .profiles = {}, .state = c.state};
        EXPECT_EQ(s.extensionInstalled(), c.installed) << jsonString(c.state);
        EXPECT_EQ(s.grantsBrowserAccess(), c.access) << jsonString(c.state);
    }
}

TEST(BrowserRecords, ProfileArgumentOnlyForDefaultAndNumberedProfiles) {
    EXPECT_EQ(BrowserProfileParameters{.profile = "Default"}.profileArgument(),
              "--profile-directory=Default");
    EXPECT_EQ(BrowserProfileParameters{.profile = "Profile 3"}.profileArgument(),
              "--profile-directory=Profile 3");
    // Any other name gets none, and with it nothing that could lead Chrome out of its own
    // profile folders.
    for (const char* name : {"Work", "Profile", "Profile ", "Profile x", "Profile 3/../../Work",
                             "Profile ../Default", "Default/..", "default"}) {
        EXPECT_FALSE(BrowserProfileParameters{.profile = name}.profileArgument()) << name;
    }
}

TEST(BrowserRecords, PageAndScreenRectanglesConvertBothWays) {
    // A window 1000 wide at (100, 50), 800 high: its bottom is at 850. The viewport is 500 wide
    // and 600 high, so one CSS pixel is 2 points and the viewport starts at 850 - 1200 = -350.
    const JustInTimeBox frame{.height = 800, .width = 1000, .x = 100, .y = 50};
    const BrowserViewport viewport{.height = 600, .width = 500};
    const BrowserPageRect page{.height = 10, .width = 20, .x = 5, .y = 300};
    const auto screen = pageRectOnScreen(page, frame, viewport);
    EXPECT_EQ(screen, (JustInTimeBox{.height = 20, .width = 40, .x = 110, .y = 250}));
    EXPECT_EQ(screenRectOnPage(screen, frame, viewport), page);
    // A viewport without width scales by 1.
    EXPECT_EQ(pageScale(frame, BrowserViewport{.height = 600, .width = 0}), 1.0);
}

TEST(HomeFolderRecords, SignatureSortsFolderTextsAndTheBookInForceFollowsTheMode) {
    HomeFolderBook book{
        .classifiedFor = "",
        .folders = {{.color = 1, .description = "Bills", .id = "b", .name = "Money"},
                    {.color = 2, .id = "a", .name = "Work"}}};
    EXPECT_EQ(book.folderSignature(), "a=Work=|b=Money=Bills");
    EXPECT_FALSE(book.classificationIsCurrent());
    book.classifiedFor = "a=Work=|b=Money=Bills";
    EXPECT_TRUE(book.classificationIsCurrent());
    // The signature compares as text does: a folder named with a decomposed letter matches a
    // signature written with the composed one, and nothing else differs.
    book.folders[1].name = "Cafe\u0301";
    book.classifiedFor = "a=Caf\u00E9=|b=Money=Bills";
    EXPECT_TRUE(book.classificationIsCurrent());
    book.classifiedFor = "a=cafe\u0301=|b=Money=Bills";
    EXPECT_FALSE(book.classificationIsCurrent());
    book.folders[1].name = "Work";
    book.classifiedFor = "a=Work=|b=Money=Bills";
    EXPECT_EQ(HomeFolderBook{}.folderSignature(), "");

    HomeFoldersSnapshot snapshot{
        .folderMode = HomeFolderMode::auto_, .manual = book, .revision = 1};
    EXPECT_TRUE(snapshot.isEnabled());
    EXPECT_EQ(snapshot.bookInForce(), HomeFolderBook{});
    snapshot.folderMode = HomeFolderMode::manual;
    EXPECT_EQ(snapshot.bookInForce(), book);
    snapshot.enabled = false;
    EXPECT_FALSE(snapshot.isEnabled());
}

TEST(AccessRecords, RequiredTravelsUnderItsOwnKeyAndDrivesTheAccessAction) {
    const OperationPointAccessSnapshot answer{.granted = false,
                                              .kind = OperationPointAccessSnapshotKind::google,
                                              .operationPoint = OperationPoint::googleSheets,
                                              .operationPointAccessSnapshotRequired = true};
    EXPECT_EQ(encode(answer), boost::json::parse(R"({"granted":false,"kind":"google",
        "operationPoint":"google_sheets","required":true})"));
    EXPECT_TRUE(answer.needsAccessAction());
    auto granted = answer;
    granted.granted = true;
    EXPECT_FALSE(granted.needsAccessAction());
    auto notRequired = answer;
    notRequired.operationPointAccessSnapshotRequired = false;
    EXPECT_FALSE(notRequired.needsAccessAction());

    EXPECT_EQ(requiredWriteGrant(OperationPoint::gmail), WorkspaceWriteGrant::gmail);
    EXPECT_EQ(requiredWriteGrant(OperationPoint::googleCalendar), WorkspaceWriteGrant::calendar);
    for (auto point : {OperationPoint::googleDocs, OperationPoint::googleDrive,
                       OperationPoint::googleSheets, OperationPoint::googleSlides}) {
        EXPECT_EQ(requiredWriteGrant(point), WorkspaceWriteGrant::driveSuite);
    }
    EXPECT_FALSE(requiredWriteGrant(OperationPoint::browserUse));
}

TEST(MeetingRecords, NotesInEffectFollowTheSummaryWhenAbsent) {
    RecordedMeeting meeting{.endedAtMs = 2, .recordingId = "R", .startedAtMs = 1};
    EXPECT_EQ(meeting.notesInEffect(), MeetingNotes::waiting);
    meeting.summary = "We agreed.";
    EXPECT_EQ(meeting.notesInEffect(), MeetingNotes::done);
    meeting.notes = MeetingNotes::off;
    EXPECT_EQ(meeting.notesInEffect(), MeetingNotes::off);
    EXPECT_EQ(encode(meeting).as_object().at("notes"), "off");
    EXPECT_TRUE(isFinal(MeetingNotes::none));
    EXPECT_FALSE(isFinal(MeetingNotes::off));
}

TEST(KnowledgeRecords, ANodeWithChildrenIsAFolderEvenWhenEmpty) {
    const auto page = decodeText<RoruzTreeNode>(R"({"name":"a","path":"a.md"})");
    const auto folder = decodeText<RoruzTreeNode>(R"({"name":"a","path":"a","children":[]})");
    EXPECT_FALSE(page.isFolder());
    EXPECT_TRUE(folder.isFolder());
    EXPECT_NE(page, folder);
}

TEST(PrivacyRecords, ActivityLineNamesTheFirstSubjectPresent) {
    PrivacyActivity activity{.id = "a",
                             .outcome = PrivacyActivityOutcome::blocked,
                             .reason = "Password field",
                             .timestamp = "t"};
    EXPECT_EQ(activity.line(), "Password field");
    activity.bundleId = "com.bank";
    EXPECT_EQ(activity.line(), "com.bank \u00B7 Password field");
    activity.appName = "Bank";
    activity.website = "bank.example";
    EXPECT_EQ(activity.line(), "bank.example \u00B7 Password field");
}

TEST(SuggestionRecords, EventsUntilNextQueryNeverGoBelowZero) {
    SuggestionsSnapshot snapshot{.eventThreshold = 20, .pendingEventCount = 5};
    EXPECT_EQ(snapshot.eventsUntilNextQuery(), 15);
    snapshot.pendingEventCount = 25;
    EXPECT_EQ(snapshot.eventsUntilNextQuery(), 0);
}

TEST(InterfaceEventRecords, VersionFlagsReadLenientlyAndBecomeAnalyticsProperties) {
    const auto window = boost::json::parse(R"({"justInTimeShows":"window","other":1})");
    EXPECT_EQ(lenientVersionFlags(&window), VersionFlags{JustInTimeShows::window});
    for (const char* bad : {R"({"justInTimeShows":"inline"})", "{}", "[]", "null", "7"}) {
        const auto flags = boost::json::parse(bad);
        EXPECT_FALSE(lenientVersionFlags(&flags)) << bad;
    }
    EXPECT_FALSE(lenientVersionFlags(nullptr));
    // The strict reader still fails on the same flags.
    EXPECT_THROW(decodeText<VersionFlags>(R"({"justInTimeShows":"inline"})"), DecodingError);

    EXPECT_EQ(analyticsProperties(VersionFlags{JustInTimeShows::list}),
              (std::map<std::string, std::string>{{"flag_justInTimeShows", "list"}}));
}

TEST(ChatListRecords, ActivitiesOfAChatTakeExactlyTheNewerKeys) {
    const std::map<std::string, ChatActivity> held = {
        {"a",
         {.clientMessageId = "a",
          .entries = {step("1", "one")},
          .status = BrowserTaskStatus::running}},
        {"gone", {.clientMessageId = "gone", .entries = {}, .status = BrowserTaskStatus::running}},
    };
    const std::map<std::string, ChatActivity> newer = {
        {"a", {.clientMessageId = "a", .entries = {}, .status = BrowserTaskStatus::completed}},
        {"new",
         {.clientMessageId = "new",
          .entries = {step("9", "nine")},
          .status = BrowserTaskStatus::running}},
    };
    const auto merged = merging(held, newer);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged.at("a").entries, held.at("a").entries);
    EXPECT_EQ(merged.at("a").status, BrowserTaskStatus::completed);
    EXPECT_EQ(merged.at("new"), newer.at("new"));
}

TEST(RecordConveniences, NamesKeysAndFlags) {
    BrowserTaskActivity task{.createdAt = "2026-01-01T00:00:00Z", .id = "t:1"};
    EXPECT_EQ(task.viewID(), "t:1:2026-01-01T00:00:00Z:-1");
    task.tab = BrowserTab{.id = 42};
    EXPECT_EQ(task.viewID(), "t:1:2026-01-01T00:00:00Z:42");

    const std::pair<OperationPoint, const char*> names[] = {
        {OperationPoint::browserUse, "Browser"},
        {OperationPoint::computerUse, "Computer"},
        {OperationPoint::gmail, "Gmail"},
        {OperationPoint::googleCalendar, "Google Calendar"},
        {OperationPoint::googleDocs, "Google Docs"},
        {OperationPoint::googleDrive, "Google Drive"},
        {OperationPoint::googleSheets, "Google Sheets"},
        {OperationPoint::googleSlides, "Google Slides"},
        {OperationPoint::localFilesystem, "Local Files"},
        {OperationPoint::note, "Note"},
        {OperationPoint::torvane, "In-app"},
    };
    ASSERT_EQ(std::size(names), enumValues<OperationPoint>().size());
    for (const auto& [point, name] : names) {
        EXPECT_EQ(displayName(point), name);
    }

    EXPECT_EQ(enumValues<WorkspaceObserver>(),
              (std::vector{WorkspaceObserver::calendar, WorkspaceObserver::drive,
                           WorkspaceObserver::gmail}));
    EXPECT_EQ(title(WorkspaceObserver::drive), "Drive & Docs");
    EXPECT_EQ(title(WorkspaceObserver::calendar), "Calendar");

    Suggestion note;
    note.state.kind = SuggestionKind::note;
    note.state.phase = SuggestionPhase::shown;
    EXPECT_TRUE(note.isDeliveredNote());
    note.state.phase = SuggestionPhase::accepted;
    EXPECT_FALSE(note.isDeliveredNote());
    note.state = {.kind = SuggestionKind::offer, .phase = SuggestionPhase::shown};
    EXPECT_FALSE(note.isDeliveredNote());

    OperationPointAccessSnapshot access;
    access.granted = true;
    access.operationPointAccessSnapshotRequired = true;
    EXPECT_TRUE(access.requiresAccess());

    RoruzPage page;
    page.path = "people/ana.md";
    EXPECT_EQ(page.id(), "people/ana.md");
}

TEST(InterfaceEventRecords, EventFactoriesWriteOnlyTheirMembers) {
    const std::pair<UIEventParameters, const char*> cases[] = {
        {UIEventParameters::dockToggled(true, DockToggleTrigger::menuBar),
         R"({"event":"dock_toggled","trigger":"menu_bar","visible":true})"},
        {UIEventParameters::overlayDismissed(SuggestionSurface::dock, OverlayDismissMethod::escape,
                                             std::nullopt),
         R"({"event":"overlay_dismissed","method":"escape","surface":"dock"})"},
        {UIEventParameters::overlayDismissed(SuggestionSurface::home, OverlayDismissMethod::timeout,
                                             "chat_1"),
         R"({"event":"overlay_dismissed","chatId":"chat_1","method":"timeout","surface":"home"})"},
        {UIEventParameters::privacyViewed(), R"({"event":"privacy_viewed"})"},
        {UIEventParameters::privacyActivityToggled(false),
         R"({"event":"privacy_activity_toggled","expanded":false})"},
    };
    for (const auto& [parameters, json] : cases) {
        EXPECT_EQ(encode(parameters), boost::json::parse(json)) << json;
    }
}

} // namespace
} // namespace torvane::contracts
