// The host's events through the session's loop: what each of the twenty does to the session's
// state, and the version and connection rules.

#include "Torvane/capture/RecordingModel.h"
#include "Torvane/capture/RoruzModel.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/folders/HomeOrganization.h"
#include "Torvane/insitu/mark/InSituMarker.h"
#include "Torvane/insitu/mark/InSituPage.h"
#include "Torvane/runs/BrowserModel.h"
#include "Torvane/settings/PhoneSettingsModel.h"
#include "tests/Torvane/insitu/reading/InSituTestSupport.h"
#include "tests/Torvane/session/SessionTest.h"

#include <QMetaProperty>
#include <algorithm>
#include <fstream>
#include <set>

using namespace torvane::session;
using namespace torvane::session::testing;

namespace {

// One representative event object of each of the twenty events (the link's fixture), in order.
std::vector<std::string> fixtureEvents() {
    std::ifstream in(sourceDir() / "tests/Torvane/runtime/fixtures/event-lines.jsonl");
    std::vector<std::string> events;
    for (std::string line; std::getline(in, line);) {
        events.push_back(boost::json::serialize(boost::json::parse(line).at("event")));
    }
    return events;
}

// Counts the change notices of every property of an object.
class ChangeRecorder {
public:
    explicit ChangeRecorder(QObject* object) {
        const auto* meta = object->metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const auto property = meta->property(i);
            if (!property.hasNotifySignal()) {
                continue; // a constant, such as a feature model
            }
            spies_.emplace(property.name(),
                           std::make_unique<QSignalSpy>(object, property.notifySignal()));
        }
    }
    // The properties that announced a change since the last call.
    std::set<std::string> take() {
        std::set<std::string> changed;
        for (auto& [name, spy] : spies_) {
            if (spy->count() > 0) {
                changed.insert(name);
                spy->clear();
            }
        }
        return changed;
    }

private:
    std::map<std::string, std::unique_ptr<QSignalSpy>> spies_;
};

} // namespace

TEST_F(SessionTest, EachEventReachesTheStateItConcernsAndOnlyThat) {
    auto& s = make();
    await(s.start());
    ASSERT_EQ(s.phase(), AppPhase::signedOut);
    ChangeRecorder changes(&s);

    using Names = std::set<std::string>;
    const std::map<std::string, Names> expected = {
        {"firstSuggestion.checkpoint", {"firstSuggestionCheckpoint"}},
        {"runtime.updateRequired", {"updateRequired"}},
        {"runtime.connection",
         {"runtimeConnectionError", "runtimeConnectionStatus", "runtimeConnectionLabel"}},
    };
    const auto events = fixtureEvents();
    ASSERT_EQ(events.size(), 20u);
    for (const auto& event : events) {
        const std::string type(boost::json::parse(event).at("type").as_string());
        SCOPED_TRACE(type);
        push({event});
        const auto it = expected.find(type);
        EXPECT_EQ(changes.take(), it == expected.end() ? Names{} : it->second);
    }
    EXPECT_EQ(s.firstSuggestionCheckpoint(), 3);
    EXPECT_EQ(s.updateRequired(), "Update Torvane to keep going.");
    EXPECT_FALSE(s.runtimeConnected());
    EXPECT_EQ(s.runtimeConnectionError(), "offline");
    EXPECT_EQ(s.runtimeConnectionStatus(), "retrying");
    EXPECT_EQ(s.runtimeConnectionLabel(), "retrying");
    // The version event went to analytics: its version state and the flags it carried.
    EXPECT_EQ(harness.analytics.version(), "v7");
    EXPECT_EQ(harness.analytics.versionSource(), "assigned");
    EXPECT_EQ(harness.analytics.versionArm(), "b");
    EXPECT_EQ(harness.analytics.versionRevision(), 12);
    EXPECT_EQ(harness.analytics.flagProperties().at("flag_justInTimeShows"), "window");

    // The same checkpoint again announces nothing.
    push({R"({"type":"firstSuggestion.checkpoint","checkpoint":3})"});
    EXPECT_EQ(changes.take(), Names{});
    await(s.shutdown());
}

TEST_F(SessionTest, AnOlderVersionRevisionIsDroppedAndAnEqualOneTaken) {
    auto& s = make();
    await(s.start());
    struct Case {
        const char* event;
        const char* version; // in force afterwards
        std::int64_t revision;
        const char* shows; // the just-in-time flag in force afterwards
    };
    for (
        const auto& c : std::vector<Case>{
            {R"({"type":"versions.changed","version":"a","flags":{"justInTimeShows":"window"},"revision":5})",
             "a", 5, "window"},
            {R"({"type":"versions.changed","version":"b","revision":3})", "a", 5, "window"},
            {R"({"type":"versions.changed","version":"c","revision":5})", "c", 5, "list"},
            {R"({"type":"versions.changed","version":"d","flags":{"justInTimeShows":"bogus"},"revision":6})",
             "d", 6, "list"},
        }) {
        SCOPED_TRACE(c.event);
        push({c.event});
        EXPECT_EQ(harness.analytics.version(), c.version);
        EXPECT_EQ(harness.analytics.versionRevision(), c.revision);
        EXPECT_EQ(harness.analytics.flagProperties().at("flag_justInTimeShows"), c.shows);
    }
    await(s.shutdown());
}

TEST_F(SessionTest, TheConnectionEventSetsAllThreeFieldsAndTheLabelFollows) {
    auto& s = make();
    await(s.start());
    struct Case {
        const char* event;
        bool connected;
        std::optional<std::string> error, status, label;
    };
    for (
        const auto& c : std::vector<Case>{
            {R"({"type":"runtime.connection","connected":true,"error":"stale"})", true, "stale",
             std::nullopt, std::nullopt},
            {R"({"type":"runtime.connection","connected":false,"error":"e","status":"Signing in"})",
             false, "e", "Signing in", "Signing in"},
            {R"({"type":"runtime.connection","connected":false})", false, std::nullopt,
             std::nullopt, "Connecting\u2026"},
            {R"({"type":"runtime.connection","connected":false,"error":"offline"})", false,
             "offline", std::nullopt, "Still connecting: offline"},
        }) {
        SCOPED_TRACE(c.event);
        push({c.event});
        EXPECT_EQ(s.runtimeConnected(), c.connected);
        EXPECT_EQ(s.runtimeConnectionError(), c.error);
        EXPECT_EQ(s.runtimeConnectionStatus(), c.status);
        EXPECT_EQ(s.runtimeConnectionLabel(), c.label);
    }
    await(s.shutdown());
}

TEST_F(SessionTest, EventsSentBeforeTheLoopStartsAreRoutedInOrder) {
    // The host speaks first, before it has even been configured.
    harness.writeScenario(R"({"start":[
        {"event":{"type":"firstSuggestion.checkpoint","checkpoint":1}},
        {"event":{"type":"runtime.updateRequired","message":"first"}},
        {"event":{"type":"firstSuggestion.checkpoint","checkpoint":2}}]})");
    auto& s = make();
    QSignalSpy checkpoints(&s, &AppSession::firstSuggestionCheckpointChanged);
    await(s.start());
    ASSERT_TRUE(spinUntil([&] { return s.firstSuggestionCheckpoint() == 2; }));
    EXPECT_EQ(checkpoints.count(), 2);
    EXPECT_EQ(s.updateRequired(), "first");
    await(s.shutdown());
}

TEST_F(SessionTest, TheRecorderAndWikiEventsReachTheirModelsAndAUserResetClearsThem) {
    auto& s = make();
    await(s.start());
    ChangeRecorder recording(s.recording());
    ChangeRecorder roruz(s.roruz());
    for (const auto& event : fixtureEvents()) {
        const std::string type(boost::json::parse(event).at("type").as_string());
        SCOPED_TRACE(type);
        push({event});
        using Names = std::set<std::string>;
        const Names recorderNames{"hasSnapshot", "isPaused", "state"};
        const Names wikiNames{"hasSnapshot", "running", "tree"};
        EXPECT_EQ(recording.take(), type == "recorder.updated" ? recorderNames : Names());
        EXPECT_EQ(roruz.take(), type == "roruz.updated" ? wikiNames : Names());
    }
    EXPECT_EQ(s.recording()->stateText(), "recording");
    ASSERT_TRUE(s.roruz()->snapshot());
    EXPECT_EQ(s.roruz()->snapshot()->tree.size(), 2u);

    probe().resetUserState(); // sign-out
    EXPECT_FALSE(s.recording()->snapshot());
    EXPECT_FALSE(s.roruz()->snapshot());
    await(s.shutdown());
}

TEST_F(SessionTest, ThePhoneEventReachesThePhoneModelAndAUserResetClearsIt) {
    auto& s = make();
    await(s.start());
    ChangeRecorder phone(s.phone());
    for (const auto& event : fixtureEvents()) {
        const std::string type(boost::json::parse(event).at("type").as_string());
        SCOPED_TRACE(type);
        push({event});
        using Names = std::set<std::string>;
        const Names phoneNames{"hasPhone", "state", "code",     "handle",
                               "number",   "token", "available"};
        EXPECT_EQ(phone.take(), type == "phone.updated" ? phoneNames : Names());
    }
    ASSERT_TRUE(s.phone()->phone());
    EXPECT_EQ(s.phone()->phone()->state, torvane::contracts::PhoneState::off);

    probe().resetUserState(); // sign-out
    EXPECT_FALSE(s.phone()->phone());
    await(s.shutdown());
}

TEST_F(SessionTest, ChatEventsReachTheChatModelAndAUserResetClearsIt) {
    auto& s = make();
    await(s.start());
    ChangeRecorder chats(s.chats());
    for (const auto& event : fixtureEvents()) {
        const std::string type(boost::json::parse(event).at("type").as_string());
        SCOPED_TRACE(type);
        push({event});
        EXPECT_EQ(chats.take().empty(), type != "chat.updated");
    }
    ASSERT_TRUE(s.chats()->isLoaded());
    EXPECT_EQ(s.chats()->summaryList().at(0)->id, "chat_1");

    probe().resetUserState(); // sign-out, a host that exits, shutdown
    EXPECT_FALSE(s.chats()->isLoaded());
    EXPECT_TRUE(s.chats()->summaryList().empty());
    await(s.shutdown());
}

// The Home is built on the session's chat model: the chats pushed to it become Home items, and
// a user reset clears the Home with the chats, its undo offer included.
TEST_F(SessionTest, TheHomeFollowsTheChatModelAndAUserResetClearsIt) {
    // Past the walkthrough, which holds the suggestions' items back while it may still run.
    harness.defaults.set("onboarding.firstSuggestionV2Completed", true);
    auto& s = make();
    await(s.start());
    for (const auto& event : fixtureEvents()) {
        if (boost::json::parse(event).at("type").as_string() == "chat.updated") {
            push({event});
        }
    }
    auto& home = *s.home();
    ASSERT_FALSE(home.items().empty());
    EXPECT_EQ(home.items().front().id, "chat_1");
    EXPECT_EQ(home.historyModel()->count(), int(home.unfilteredHistory().size()));
    home.setSearchText("chat");
    home.offerUndo("Archived", [] {});

    probe().resetUserState();
    EXPECT_TRUE(home.items().empty());
    EXPECT_EQ(home.historyModel()->count(), 0);
    EXPECT_EQ(home.searchText(), "");
    EXPECT_FALSE(home.undo());
    await(s.shutdown());
}

TEST_F(SessionTest, TheRecorderStateIsAskedForOnceTheSessionIsReady) {
    auto& s = startSignedIn();
    ASSERT_EQ(s.phase(), AppPhase::ready);
    ASSERT_TRUE(spinUntil([&] { return s.recording()->snapshot().has_value(); }));
    EXPECT_EQ(s.recording()->stateText(), "stopped");
    EXPECT_EQ(count("recorder.snapshot"), 1u);
    await(s.shutdown());
}

TEST_F(SessionTest, TheRunAndBrowserEventsReachTheirModelsAndAUserResetClearsThem) {
    auto& s = make();
    await(s.start());
    ChangeRecorder browser(s.browser());
    ChangeRecorder runs(s.executions());
    for (const auto& event : fixtureEvents()) {
        const std::string type(boost::json::parse(event).at("type").as_string());
        SCOPED_TRACE(type);
        push({event});
        EXPECT_EQ(browser.take().contains("hasSnapshot"), type == "browser.updated");
        EXPECT_EQ(runs.take().contains("hasSnapshot"), type == "executions.updated");
    }
    ASSERT_TRUE(s.browser()->snapshot());
    ASSERT_TRUE(s.executions()->snapshot());
    // The runs' analytics read the browser's connection state.
    EXPECT_EQ(s.executions()->chromeState(), std::string(torvane::contracts::jsonString(
                                                 s.browser()->snapshot()->connection.state)));

    probe().resetUserState(); // sign-out
    EXPECT_FALSE(s.browser()->snapshot());
    EXPECT_FALSE(s.executions()->snapshot());
    EXPECT_EQ(s.executions()->chromeState(), std::nullopt);
    await(s.shutdown());
}

// The page's own events, pushed by the stand-in host ("test.page"), reach the marker's page
// through the session's loop: once the page of tab 5 is read, an event of that tab is applied
// (its note, not a rectangle on a page, is dropped with its line), one of another tab is not.
TEST_F(SessionTest, ThePagesEventsFromTheHostReachTheMarkersPage) {
    auto& s = startSignedIn(R"({"page": {"texts": [
        {"tabId": 5, "viewport": {"width": 1000, "height": 500}, "items": []}]}})");
    auto* marker = s.inSituMarker();
    ASSERT_TRUE(marker && marker->page());
    auto& page = *marker->page();
    torvane::insitu::InSituWindow window;
    window.pid = 900;
    window.frame = {0, 0, 800, 600};
    window.id = 9;
    ASSERT_FALSE(await(page.read(window)).error);
    ASSERT_EQ(page.tabId(), 5);
    const auto dropped = [&] {
        const auto& lines = s.justInTime()->diagnostics().events;
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("a page event was dropped") != std::string::npos;
        });
    };
    struct Case {
        int tab;
        std::ptrdiff_t drops;
    };
    for (const auto c : {Case{6, 0}, Case{5, 1}}) {
        SCOPED_TRACE(c.tab);
        const auto before = dropped();
        const auto out = await(probe().runtime().call(
            "test.page",
            torvane::runtime::JSONValue::parse(
                R"({"id":"s1","kind":"hover","on":"mark","tabId":)" + std::to_string(c.tab) +
                R"(,"note":{"x":0,"y":0,"width":-10,"height":10},"viewport":{"width":1000,"height":500}})")));
        ASSERT_FALSE(out.error) << out.errorText();
        ASSERT_TRUE(spinUntil([&] { return probe().runtime().events().buffered() == 0; }));
        EXPECT_TRUE(spinUntil([&] { return dropped() - before == c.drops; }));
        EXPECT_EQ(dropped() - before, c.drops);
    }
    await(s.shutdown());
}

namespace {

// A session whose in-situ readers work on a simulated desktop that outlives it: Chromium (pid
// 900) in front, its window 9 titled "Plans - Chromium" over the bus, with one line of text.
struct ChromeSessionTest : SessionTest {
    static constexpr torvane::platform::ax::ProcessID chromePID = 900;
    torvane::insitu::simulated::SimulatedInSitu sim;

    ChromeSessionTest() {
        using torvane::insitu::simulated::node;
        using torvane::insitu::simulated::SimulatedInSitu;
        using torvane::insitu::simulated::withChildren;
        sim.setApps({SimulatedInSitu::process(chromePID, "Chromium", "com.google.Chrome"),
                     SimulatedInSitu::process(SimulatedInSitu::ownPID, "Torvane", "torvane")});
        sim.apps.setFrontmost(chromePID);
        sim.accessibility.load(boost::json::object{
            {"apps",
             boost::json::array{boost::json::object{
                 {"pid", chromePID},
                 {"name", "Chromium"},
                 {"windows",
                  boost::json::array{withChildren(
                      node("AXWindow", {0, 0, 800, 600},
                           {{"id", "chrome"}, {"title", "Plans - Chromium"}}),
                      {node("AXStaticText", {80, 240, 200, 16},
                            {{"id", "words"}, {"value", "Quarterly numbers are due"}})})}}}}}});
        torvane::platform::windows::WindowInfo w;
        w.number = 9;
        w.ownerPID = chromePID;
        w.layer = 0;
        w.bounds = torvane::platform::ax::Rect{0, 0, 800, 600};
        sim.windows.setWindows({w});
        harness.inSituDesktop = [this] {
            auto d = sim.desktop();
            d.timers = std::make_shared<torvane::runtime::SystemTimerSource>();
            return d;
        };
    }
    ~ChromeSessionTest() override {
        if (session) {
            torvane::runtime::testing::stopHostCleanly(probe().runtime());
            session.reset();
        }
    }
};

} // namespace

// An Ask over Chrome through the session, against the host's `page` section: the session's
// marker reads the page over the session's link, asks about the page's own text, and has the page
// draw the answered mark ("browser.pageMark"); a page whose title is another window's is not used,
// and the window is read over the bus.
TEST_F(ChromeSessionTest, AnAskOverChromeGoesThroughThePageTheHostGivesForIt) {
    const std::string page =
        R"({"tabId":5,"url":"https://plans.example.com/q3","viewport":{"width":1000,"height":500},)"
        R"("items":[{"box":{"x":100,"y":50,"width":200,"height":20},"text":"Quarterly numbers are due"}],"title":)";
    auto& s = startSignedIn(R"({"page": {"texts": [)" + page + R"("Plans"},)" + page +
                            R"("Budget"}]}, "suggestions": {"justInTime": {"answers": [
        {"suggestions": [{"id": "s1", "title": "Check the numbers", "shortLabel": "Check",
         "message": "Check them?", "operationPoint": "note", "annotation": {"match": "numbers"}}]}]}}})");
    auto* marker = s.inSituMarker();
    ASSERT_TRUE(marker && marker->page());
    // Set up and recording, so that windows may be read; an Ask open.
    s.platform().captureEnabled = true;
    push({R"({"type":"recorder.updated","snapshot":{"state":"recording"}})"});
    ASSERT_FALSE(s.recording()->isPaused());
    s.justInTime()->setAsked(true);
    const auto app = torvane::capture::applicationOf(chromePID, sim.desktop().capture);
    ASSERT_TRUE(app);
    ASSERT_EQ(app->bundleIdentifier, std::optional<std::string>("com.google.Chrome"));

    struct Case {
        const char* what;
        const char* source;
        bool drawnByPage;
    };
    std::size_t n = 0;
    for (const auto& c : {Case{"the window's page", "page", true},
                          Case{"another window's page", "accessibility", false}}) {
        SCOPED_TRACE(c.what);
        await(marker->mark(*app, "9 Plans", "asked", true));
        ++n;
        EXPECT_EQ(count("browser.pageText"), n);
        const auto asks = sentParams("suggestions.justInTime");
        ASSERT_EQ(asks.size(), n);
        const auto input = asks.back().member("input");
        ASSERT_TRUE(input);
        const auto source = input->member("source");
        ASSERT_TRUE(source && source->stringValue());
        EXPECT_EQ(std::string(*source->stringValue()), c.source);
        const auto& marked = s.justInTime()->marked();
        ASSERT_EQ(marked.size(), 1U);
        EXPECT_EQ(marked[0].inPage, c.drawnByPage);
    }
    // The first mark was the page's to draw.
    const auto drawn = sentParams("browser.pageMark");
    ASSERT_FALSE(drawn.empty());
    const auto call = drawn.front().member("call");
    ASSERT_TRUE(call && call->stringValue());
    EXPECT_EQ(std::string(*call->stringValue()), "set");
    await(s.shutdown());
}

TEST_F(SessionTest, TheBrowsersStateIsAskedForBeforeTheActivationEnds) {
    auto& s = startSignedIn();
    ASSERT_EQ(s.phase(), AppPhase::ready);
    EXPECT_EQ(count("browser.snapshot"), 1u);
    EXPECT_TRUE(s.browser()->snapshot().has_value());
    await(s.shutdown());
}

// A finished browser task of a chat stops showing with the chat once the user writes to it
// again; a task of another chat stays.
TEST_F(SessionTest, ANewMessageOfAChatHidesItsFinishedBrowserTask) {
    auto& s = startSignedIn(R"({"chat": {"agent": false}, "runs": {"browser": {
        "connection": {"enabled": true, "profiles": [], "state": "ready"}, "tasks": [
        {"createdAt": "2026-03-01T10:00:00Z", "id": "t1", "owner": "chat", "ownerId": "c1",
         "progress": "", "status": "completed", "title": "Flights",
         "tab": {"id": 7, "title": "Flights", "url": "https://example.com/flights"}},
        {"createdAt": "2026-03-01T10:00:00Z", "id": "t2", "owner": "chat", "ownerId": "c2",
         "progress": "", "status": "completed", "title": "Hotels"}]}}})");
    ASSERT_TRUE(spinUntil([&] { return s.browser()->snapshot().has_value(); }));
    ASSERT_TRUE(s.browser()->taskWithOpenTab("c1"));

    EXPECT_EQ(await(s.chats()->send("Book the 9:40", "c1")).value, true);
    EXPECT_FALSE(s.browser()->chatTask("c1")) << "the finished task went with the new message";
    EXPECT_FALSE(s.browser()->taskWithOpenTab("c1"));
    EXPECT_TRUE(s.browser()->chatTask("c2"));
    await(s.shutdown());
}

// An answer to a run's question shows the chat's turn working again at once; a refused one takes
// that back and shows the question again.
TEST_F(SessionTest, AnAnswerToARunsQuestionShowsItsChatWorkingUntilTheHostRefusesIt) {
    using torvane::contracts::ThreadPhase;
    torvane::contracts::ExecutionInputRequest question;
    question.askedAt = "2026-03-01T10:00:00Z";
    question.id = "q1";
    question.question = "Which one?";
    torvane::contracts::ThreadState asking;
    asking.controls = torvane::contracts::ThreadControls::reply;
    asking.kind = torvane::contracts::ThreadKind::execution;
    asking.phase = ThreadPhase::needsInput;
    asking.inputRequest = question;
    torvane::contracts::ChatSnapshot state;
    state.threads = {{"c1", asking}};
    const std::string chatState = R"({"type":"chat.updated","update":{"chats":[],"snapshot":)" +
                                  torvane::runtime::JSONValue::encode(state).text() + "}}";

    for (const auto& [scenario, after] : std::vector<std::pair<std::string, ThreadPhase>>{
             {R"({"runs": {"questions": [{"id": "q1", "chatId": "c1"}]}})", ThreadPhase::thinking},
             {R"({"runs": {"questions": [{"id": "q1", "chatId": "c1"}], "refuseAnswer": "No."}})",
              ThreadPhase::needsInput},
         }) {
        SCOPED_TRACE(scenario);
        auto& s = startSignedIn(scenario);
        // The chat model takes pushed state once its own load has been answered.
        ASSERT_TRUE(spinUntil([&] {
            if (!s.chats()->thread("c1")) {
                push({chatState});
            }
            return s.chats()->thread("c1").has_value();
        }));
        ASSERT_EQ(s.chats()->thread("c1")->phase, ThreadPhase::needsInput);

        await(s.executions()->answer(question, "c1", "Terrace"));
        EXPECT_EQ(s.chats()->thread("c1")->phase, after);
        await(s.shutdown());
    }
}

TEST_F(SessionTest, FolderEventsReachTheFolderModelAndAUserResetClearsIt) {
    auto& s = make();
    await(s.start());
    auto* folders = s.folders();
    ASSERT_NE(folders, nullptr);
    EXPECT_FALSE(folders->loaded());
    for (const auto& event : fixtureEvents()) {
        push({event});
    }
    EXPECT_TRUE(folders->loaded());
    EXPECT_EQ(folders->revision(), 7);
    EXPECT_EQ(folders->folderMode(), torvane::home::organization::FolderMode::auto_);
    EXPECT_FALSE(folders->canEdit()) << "the fixture's link is down";

    probe().resetUserState(); // sign-out, a host that exits, shutdown
    EXPECT_FALSE(folders->loaded());
    EXPECT_EQ(folders->folderMode(), torvane::home::organization::FolderMode::manual);
    EXPECT_TRUE(folders->manual().folders.empty());
    await(s.shutdown());
}

// The Home and the folder model narrow each other: a folder scope narrows the Home's list to
// that folder's chats and brings the Home to all chats; "Other" lists the chats in no folder;
// the feature's switch turned off lifts the narrowing; choosing the saved list returns the scope
// to all chats, and the Home lists every chat again.
TEST_F(SessionTest, AFolderScopeNarrowsTheHomeAndShowingAllChatsUndoesIt) {
    auto& s = startSignedIn(R"({"chat":{"agent":false,"chats":[
        {"id":"c1","title":"Trip","createdAt":"2026-03-01T10:00:00Z",
         "updatedAt":"2026-03-01T10:00:00Z","messages":[]},
        {"id":"c2","title":"Taxes","createdAt":"2026-03-02T10:00:00Z",
         "updatedAt":"2026-03-02T10:00:00Z","messages":[]},
        {"id":"c3","title":"Garden","createdAt":"2026-03-03T10:00:00Z",
         "updatedAt":"2026-03-03T10:00:00Z","messages":[]}]}})");
    auto& home = *s.home();
    auto& folders = *s.folders();
    const auto listed = [&] {
        std::set<std::string> ids;
        for (int row = 0; row < home.logModel()->count(); ++row) {
            ids.insert(home.logModel()->idAt(row).toStdString());
        }
        return ids;
    };
    const std::set<std::string> every{"c1", "c2", "c3"};
    await(home.load());
    ASSERT_TRUE(spinUntil([&] { return listed() == every; }));
    ASSERT_TRUE(spinUntil([&] { return folders.loaded(); }));
    push({R"({"type":"runtime.connection","connected":true})"});
    const auto work = folders.createFolder("Work", "c2");
    ASSERT_TRUE(work);
    ASSERT_TRUE(
        spinUntil([&] { return count("homeFolders.act") == 1 && folders.revision() == 1; }));
    EXPECT_EQ(folders.unfiledCount(), 2) << "counted among the Home's items";

    home.setShowing(torvane::home::HomeModel::List::saved);
    folders.setScope(torvane::home::organization::InFolder{work->id});
    EXPECT_EQ(home.showing(), torvane::home::HomeModel::List::all);
    EXPECT_TRUE(home.isNarrowing());
    EXPECT_EQ(listed(), std::set<std::string>{"c2"});
    EXPECT_EQ(home.unfilteredHistory().size(), 3u) << "the history is never narrowed";

    folders.setScope(torvane::home::organization::Unfiled{});
    EXPECT_EQ(listed(), (std::set<std::string>{"c1", "c3"}));

    folders.setEnabledSetting(false);
    EXPECT_FALSE(home.isNarrowing());
    EXPECT_EQ(listed(), every);
    folders.setEnabledSetting(true);
    EXPECT_EQ(listed(), (std::set<std::string>{"c1", "c3"}));

    home.setShowing(torvane::home::HomeModel::List::saved);
    EXPECT_EQ(folders.scope(),
              torvane::home::organization::Scope(torvane::home::organization::AllChats{}));
    EXPECT_FALSE(home.isNarrowing());
    EXPECT_EQ(listed(), every);
    await(s.shutdown());
}

// The host pushes the user's folders once the session is set; an edit then goes to the host
// and comes back with the host's revision.
TEST_F(SessionTest, TheUsersFoldersArriveWithTheSessionAndEditsReachTheHost) {
    auto& s = startSignedIn();
    ASSERT_TRUE(spinUntil([&] { return s.folders()->loaded(); }));
    push({R"({"type":"runtime.connection","connected":true})"});
    ASSERT_TRUE(s.folders()->canEdit());
    ASSERT_TRUE(s.folders()->createFolder("Work"));
    ASSERT_TRUE(spinUntil([&] { return count("homeFolders.act") == 1; }));
    ASSERT_TRUE(spinUntil([&] { return s.folders()->revision() == 1; }));
    ASSERT_EQ(s.folders()->folders().size(), 1u);
    EXPECT_EQ(s.folders()->folders()[0].name, "Work");
    await(s.shutdown());
}
