// The session and the suggestion feed against the stand-in host: feeding and clearing the feed,
// the hold for the walkthrough, the proactive start, the version sync and its flag, planting the
// built-in suggestions, and the tour offer.

#include "Torvane/capture/RecordingModel.h"
#include "Torvane/insitu/selection/InSituSelection.h"
#include "Torvane/session/WindowCoordinator.h"
#include "platform/input/InputEventSource.h"
#include "tests/Torvane/session/SessionTest.h"

#include <QDateTime>

using namespace torvane;
using namespace torvane::session;
using namespace torvane::session::testing;
using namespace std::chrono_literals;
using torvane::runtime::JSONValue;

namespace {

// A point in local time, as the clock and the stored texts hold it.
identity::TimePoint local(int day, int hour, int minute) {
    const QDateTime at(QDate(2026, 3, day), QTime(hour, minute), Qt::LocalTime);
    return identity::TimePoint(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
}

std::string offer(const std::string& id, const std::string& updatedAt,
                  const std::string& kind = "offer", const std::string& phase = "shown",
                  const std::string& message = "Book it?") {
    return R"({"createdAt":"2026-03-01T09:00:00Z","id":")" + id + R"(","message":")" + message +
           R"(","operationPoint":"note","shortLabel":"S","state":{"canRun":true,"close":"reject",)"
           R"("kind":")" +
           kind + R"(","phase":")" + phase + R"("},"title":"T","updatedAt":")" + updatedAt + "\"}";
}

std::string feedEvent(const std::vector<std::string>& suggestions, const std::string& slow = "") {
    std::string list;
    for (const auto& s : suggestions) {
        list += (list.empty() ? "" : ",") + s;
    }
    return R"({"type":"suggestions.updated","snapshot":{"backend":"openai","eventThreshold":20,)"
           R"("maxIntervalMs":90000,"pendingEventCount":0,"reasoning":[])" +
           (slow.empty() ? "" : R"(,"slow":)" + slow) + R"(,"suggestions":[)" + list + "]}}";
}

// What the walkthrough heard from the session.
struct Walk {
    bool runs = true;
    bool moment = true;
    std::vector<std::string> found;
    int none = 0;

    void install(AppSession& s) {
        s.walkthrough.runs = [this] { return runs; };
        s.walkthrough.hasMoment = [this] { return moment; };
        s.walkthrough.showFound = [this](const contracts::Suggestion& x) { found.push_back(x.id); };
        s.walkthrough.noSuggestion = [this] { ++none; };
    }
};

// A session past onboarding, signed in, whose host's recorder records and has invites left,
// with `input` telling the user's idle time, and `planting` the planting's waits when given.
std::unique_ptr<AppSession>
plantingSession(SessionHarness& h, platform::input::SimulatedInputSource& input,
                std::shared_ptr<runtime::TimerSource> planting = nullptr) {
    h.defaults.set("hasCompletedOnboarding", true);
    h.writeScenario(R"({"recorder": {"state": "recording"}, "invites": {"remaining": 2}})");
    h.storeSignIn("u1", true);
    auto d = h.dependencies();
    d.plantingTimers = std::move(planting);
    auto base = d.platformServices;
    d.platformServices = [base, &input] {
        auto services = base();
        services.input = &input;
        return services;
    };
    auto s = std::make_unique<AppSession>(std::move(d));
    await(s->start());
    EXPECT_TRUE(spinUntil([&] {
        return s->recording()->snapshot() &&
               s->recording()->snapshot()->state == runtime::RecorderState::recording;
    }));
    return s;
}

} // namespace

// A hand-off outside the walkthrough: with no selection only the dot fades (nothing recorded,
// nothing sent); a selection starts a new chat with it and the current screen and records
// "selection_handed" with its length in characters and whether a question was typed.
TEST_F(SessionTest, AHandOffStartsAChatWithTheSelectionAndRecordsIt) {
    auto& s = startSignedIn();
    const auto handedEvents = [&] {
        return harness.sent("selection_handed", {"value", "length", "asked"});
    };
    s.handed(std::nullopt, std::string("Why?"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(handedEvents().empty());
    EXPECT_TRUE(sentParams("chat.sendWithCurrentScreen").empty());

    struct Case {
        std::optional<std::string> asking;
        bool asked = false;
        const char* begins = nullptr;
    };
    const Case cases[] = {
        {std::nullopt, false, torvane::insitu::InSituSelection::ask},
        {std::string("  "), false, torvane::insitu::InSituSelection::ask},
        {std::string(" Who sends it? "), true, "Who sends it?\n\n"},
    };
    std::size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asking.value_or("(none)"));
        torvane::insitu::InSituSelection selection;
        selection.pid = 4242;
        selection.text = "Quarterly n\u00fambe\u0301rs"; // 17 characters, 18 code points
        s.handed(selection, c.asking);
        ++n;
        ASSERT_TRUE(
            spinUntil([&] { return sentParams("chat.sendWithCurrentScreen").size() == n; }));
        const auto text = sentParams("chat.sendWithCurrentScreen").back().member("text");
        ASSERT_TRUE(text && text->stringValue());
        const std::string sent(*text->stringValue());
        EXPECT_EQ(sent.rfind(c.begins, 0), 0u) << sent;
        EXPECT_NE(sent.find(selection.text), std::string::npos) << sent;
        const auto events = handedEvents();
        ASSERT_EQ(events.size(), n);
        EXPECT_EQ(events.back(),
                  (boost::json::object{{"value", ""}, {"length", 17}, {"asked", c.asked}}));
    }
    await(s.shutdown());
}

TEST_F(SessionTest, TheFeedLoadsForTheSignedInUserTakesEventsAndGoesWithTheUser) {
    auto& s = startSignedIn(R"({"suggestions": {"suggestions": [
        {"id": "s1", "title": "Book the room", "message": "Book it?"}]}})");
    auto& feed = *s.suggestions();
    ASSERT_TRUE(spinUntil([&] { return feed.hasSnapshot(); }));
    ASSERT_NE(feed.suggestion("s1"), nullptr);
    EXPECT_NE(s.home()->suggestion("s1"), nullptr) << "the Home reads the same feed";
    // The version this account runs: its status, since the walkthrough may still run.
    ASSERT_TRUE(spinUntil([&] { return count("versions.status") == 1; }));
    EXPECT_EQ(count("versions.resync"), 0u);

    push({feedEvent({offer("s2", "2026-03-01T10:00:00Z")})});
    EXPECT_EQ(feed.suggestion("s1"), nullptr);
    EXPECT_NE(feed.suggestion("s2"), nullptr);

    // A chat that runs as an execution owns its run.
    push({R"({"type":"chat.updated","update":{"chats":[],"snapshot":{"chats":[],
        "status":{"activity":{},"failures":{},"progress":{}},"threads":{
        "x":{"canStop":true,"controls":"steer","kind":"execution","phase":"executing"},
        "y":{"canStop":false,"controls":"reply","kind":"suggestion","phase":"idle"}}}}})"});
    EXPECT_TRUE(feed.ownsExecution("x"));
    EXPECT_FALSE(feed.ownsExecution("y"));
    EXPECT_FALSE(feed.ownsExecution("z"));

    probe().resetUserState();
    EXPECT_FALSE(feed.hasSnapshot());
}

TEST_F(SessionTest, SuggestionsAreHeldBackOnlyWhileTheWalkthroughMayStillRun) {
    struct Case {
        const char* what;
        bool installed;
        bool moment;
        const char* key; // a walkthrough key set, or none
        bool held;
    };
    for (const auto& c : {
             Case{"the session's own walkthrough, not yet run", false, false, nullptr, true},
             Case{"the session's own walkthrough, completed", false, false,
                  "onboarding.firstSuggestionV2Completed", false},
             Case{"the session's own walkthrough, left", false, false,
                  "onboarding.firstSuggestionExited", false},
             Case{"neither key set, no moment", true, false, nullptr, true},
             Case{"completed", true, false, "onboarding.firstSuggestionV2Completed", false},
             Case{"exited", true, false, "onboarding.firstSuggestionExited", false},
             Case{"completed but a moment on screen", true, true,
                  "onboarding.firstSuggestionV2Completed", true},
         }) {
        SCOPED_TRACE(c.what);
        SessionHarness h(sourceDir());
        if (c.key) {
            h.defaults.set(c.key, true);
        }
        auto s = h.makeSession();
        HostEndsCleanly ends(*s);
        Walk walk;
        walk.moment = c.moment;
        if (c.installed) {
            walk.install(*s);
        }
        s->holdSuggestions();
        EXPECT_EQ(s->home()->holdsSuggestions(), c.held);
    }

    // A replayed setup arms the walkthrough again, and with it the hold.
    harness.defaults.set("onboarding.firstSuggestionV2Completed", true);
    auto& s = startSignedIn();
    Walk walk;
    walk.moment = false;
    walk.install(s);
    s.holdSuggestions();
    ASSERT_FALSE(s.home()->holdsSuggestions());
    await(s.replaySetup());
    EXPECT_TRUE(s.home()->holdsSuggestions());
}

TEST_F(SessionTest, TheProactiveStartWaitsForTheFirstSlowPassThenSyncs) {
    harness.continuous = std::make_shared<runtime::ManualTimerSource>();
    harness.defaults.set("hasCompletedOnboarding", true);
    auto& s = startSignedIn();
    ASSERT_EQ(s.phase(), AppPhase::ready);
    const auto syncs = [&] { return count("suggestions.setOnboarding"); };
    ASSERT_TRUE(spinUntil([&] { return syncs() == 1; })) << "the sign-in's own sync";

    auto started = watch(s.startProactive());
    ASSERT_TRUE(spinUntil([&] { return count("session.set") == 2; }));
    EXPECT_EQ(sentParams(s, "session.set")[1].member("proactive"), JSONValue(true));
    for (int i = 0; i < 3; ++i) {
        harness.continuous->advance(AppSession::proactiveCheck);
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(started->done);
    EXPECT_EQ(syncs(), 1u);
    push({feedEvent({}, R"({"autoRuns":[],"lastRunAt":"2026-03-01T10:00:00Z","running":false})")});
    harness.continuous->advance(AppSession::proactiveCheck);
    ASSERT_TRUE(spinUntil([&] { return started->done; }));
    EXPECT_EQ(syncs(), 2u);

    // With the pass recorded, or the walkthrough's last checkpoint, there is no wait at all.
    await(s.startProactive());
    EXPECT_EQ(syncs(), 3u);
    push({feedEvent({})});
    probe().setFirstSuggestionCheckpoint(-1);
    await(s.startProactive());
    EXPECT_EQ(syncs(), 4u);

    // Out of the ready phase nothing happens.
    probe().setPhase(AppPhase::needsPairing);
    await(s.startProactive());
    EXPECT_EQ(count("session.set"), 4u);
    EXPECT_EQ(syncs(), 4u);
}

TEST_F(SessionTest, TheVersionFlagResyncsOnlyOnceTheWalkthroughIsDone) {
    // The analytics service has never answered: the resyncs bring no "syncedAt".
    const std::string unsynced =
        R"({"respond": {"result": {"version": "default", "source": "default", "assigned": {},
            "versions": [], "modules": {"roruz": {"summary": "", "workers": []},
            "suggestions": {"summary": "", "workers": []},
            "meetings": {"summary": "", "workers": []}}, "problems": [], "removable": []}}})";
    auto& s =
        startSignedIn(R"({"methods": {"versions.resync": [)" + unsynced + "," + unsynced + "]}}");
    ASSERT_TRUE(spinUntil([&] { return count("versions.status") == 1; }));
    auto& flags = harness.analyticsClient;
    const auto deliver = [&](const char* variant) {
        flags.flags["torvane-version"] = identity::FeatureFlagResult{true, variant};
        flags.deliverFlags();
        QCoreApplication::processEvents();
    };
    deliver("a"); // the first reload only records the flag
    // Neither walkthrough key set: the walkthrough may still run, so no resync.
    deliver("b");
    run(R"([{"respond":{}}])");
    EXPECT_EQ(count("versions.resync"), 0u);

    harness.defaults.set("onboarding.firstSuggestionExited", true);
    deliver("c");
    ASSERT_TRUE(spinUntil([&] { return count("versions.resync") == 1; }));
    // The status has never been synced: an unchanged flag still asks.
    deliver("c");
    ASSERT_TRUE(spinUntil([&] { return count("versions.resync") == 2; }));
    EXPECT_EQ(s.phase(), AppPhase::ready);
}

TEST_F(SessionTest, PlantingPlantsOneADayInOrderWhileTheUserIsThere) {
    platform::input::SimulatedInputSource input;
    input.setIdleSeconds(5);
    const auto stored = [](SessionHarness& h) {
        return std::pair(h.defaults.string("plantedSuggestions.at").value_or(""),
                         h.defaults.string("plantedSuggestions.count").value_or(""));
    };

    SessionHarness h(sourceDir());
    auto s = plantingSession(h, input);
    HostEndsCleanly ends(*s);
    // The first attempt only starts the schedule.
    h.clock.set(local(1, 9, 0));
    await(s->plantDueSuggestion());
    EXPECT_EQ(stored(h), std::pair(identity::isoMilliseconds(local(1, 9, 0)), std::string()));
    EXPECT_EQ(session::testing::received(*s, "suggestions.plant").size(), 0u);

    // Before 10:00 the next day nothing; at 10:00 the referral, with the invite link.
    h.clock.set(local(2, 9, 59));
    await(s->plantDueSuggestion());
    EXPECT_EQ(session::testing::received(*s, "suggestions.plant").size(), 0u);
    // Away for a minute, the recorder paused or the walkthrough running: nothing, not even a
    // write.
    h.clock.set(local(2, 10, 0));
    Walk walk;
    walk.install(*s);
    await(s->plantDueSuggestion());
    walk.moment = false;
    input.setIdleSeconds(60);
    await(s->plantDueSuggestion());
    input.setIdleSeconds(std::nullopt);
    await(s->plantDueSuggestion());
    EXPECT_EQ(stored(h), std::pair(identity::isoMilliseconds(local(1, 9, 0)), std::string()));
    input.setIdleSeconds(5);
    await(s->plantDueSuggestion());
    auto plants = sentParams(*s, "suggestions.plant");
    ASSERT_EQ(plants.size(), 1u);
    EXPECT_EQ(plants[0].text(),
              R"({"link":"https://torvane.invalid/i/stand-in","suggestion":"referral"})");
    EXPECT_EQ(stored(h), std::pair(identity::isoMilliseconds(local(2, 10, 0)), std::string("1")));

    // One a day: the time-saved note the next day; then Full Disk Access, always granted here,
    // is skipped and the schedule ends.
    h.clock.set(local(2, 18, 0));
    await(s->plantDueSuggestion());
    h.clock.set(local(3, 10, 30));
    await(s->plantDueSuggestion());
    plants = sentParams(*s, "suggestions.plant");
    ASSERT_EQ(plants.size(), 2u);
    EXPECT_EQ(plants[1].text(), R"({"suggestion":"time_saved"})");
    h.clock.set(local(4, 11, 0));
    await(s->plantDueSuggestion());
    EXPECT_EQ(stored(h), std::pair(identity::isoMilliseconds(local(3, 10, 30)), std::string("3")));
    h.clock.set(local(9, 11, 0));
    await(s->plantDueSuggestion());
    EXPECT_EQ(sentParams(*s, "suggestions.plant").size(), 2u);
}

TEST_F(SessionTest, APlantThatCannotGoIsTriedAgainOrSkipped) {
    struct Case {
        const char* what;
        const char* scenario;
        std::string at;    // the stored date after the attempt: "before" or "now"
        std::string count; // the stored count after the attempt
        std::size_t plants;
    };
    for (
        const auto& c : {
            Case{"no invites left: skipped, the next one due at once",
                 R"("invites": {"remaining": 0})", "before", "1", 0},
            Case{"the invite lookup fails: the referral again tomorrow",
                 R"("dataApi": {"invites": [{"respond": {"ok": false, "error": "Offline."}}]})",
                 "now", "", 0},
            Case{
                "the plant fails: the same one tomorrow",
                R"("methods": {"suggestions.plant": [{"respond": {"ok": false, "error": "No."}}]})",
                "now", "", 1},
        }) {
        SCOPED_TRACE(c.what);
        platform::input::SimulatedInputSource input;
        input.setIdleSeconds(1);
        SessionHarness h(sourceDir());
        h.defaults.set("hasCompletedOnboarding", true);
        h.writeScenario(std::string(R"({"recorder": {"state": "recording"}, )") + c.scenario + "}");
        h.storeSignIn("u1", true);
        auto d = h.dependencies();
        auto base = d.platformServices;
        d.platformServices = [base, &input] {
            auto services = base();
            services.input = &input;
            return services;
        };
        AppSession s(std::move(d));
        HostEndsCleanly ends(s);
        await(s.start());
        ASSERT_TRUE(spinUntil([&] {
            return s.recording()->snapshot() &&
                   s.recording()->snapshot()->state == runtime::RecorderState::recording;
        }));
        const auto before = identity::isoMilliseconds(local(1, 9, 0));
        h.defaults.set("plantedSuggestions.at", before);
        h.clock.set(local(2, 10, 5));
        await(s.plantDueSuggestion());
        EXPECT_EQ(h.defaults.string("plantedSuggestions.at"),
                  c.at == "before" ? before : identity::isoMilliseconds(local(2, 10, 5)));
        EXPECT_EQ(h.defaults.string("plantedSuggestions.count").value_or(""), c.count);
        EXPECT_EQ(session::testing::received(s, "suggestions.plant").size(), c.plants);
    }
}

TEST_F(SessionTest, ThePlantingLoopTriesEveryThirtySecondsAndStopsWithTheSession) {
    harness.continuous = std::make_shared<runtime::ManualTimerSource>();
    harness.defaults.set("hasCompletedOnboarding", true);
    auto& s = startSignedIn();
    EXPECT_FALSE(harness.defaults.contains("plantedSuggestions.at"));
    harness.continuous->advance(AppSession::plantingInterval - 1s);
    EXPECT_FALSE(harness.defaults.contains("plantedSuggestions.at"));
    harness.continuous->advance(1s);
    ASSERT_TRUE(spinUntil([&] { return harness.defaults.contains("plantedSuggestions.at"); }));
    EXPECT_EQ(s.phase(), AppPhase::ready);
    // Once the session is gone its wait is cancelled, and nothing runs when the clock moves.
    runtime::testing::stopHostCleanly(probe().runtime());
    session.reset();
    harness.defaults.remove("plantedSuggestions.at");
    harness.continuous->advance(AppSession::plantingInterval * 2);
    EXPECT_FALSE(harness.defaults.contains("plantedSuggestions.at"));
}

// Between looks planting waits as long as nothing can be due: until the next entry's due time
// (at most its longest wait, as the wall clock may be set meanwhile), every 30 seconds once an
// entry is due and waits on the user, and not at all once the schedule has ended. Each step sets
// the wall clock and the user's idle time, lets the planting wait run out, and reads what was
// planted and how long the next wait is.
TEST_F(SessionTest, PlantingWaitsUntilTheNextEntryIsDue) {
    platform::input::SimulatedInputSource input;
    SessionHarness h(sourceDir());
    h.clock.set(local(1, 9, 0));
    const auto timers = std::make_shared<runtime::ManualTimerSource>();
    auto s = plantingSession(h, input, timers);
    HostEndsCleanly ends(*s);
    const auto plants = [&] { return session::testing::received(*s, "suggestions.plant").size(); };
    ASSERT_EQ(timers->untilNext(), std::optional(runtime::TimerSource::Duration(30s)))
        << "the first look, 30 seconds after launch";

    struct Step {
        const char* what = nullptr;
        identity::TimePoint clock{};
        std::optional<double> idle;
        std::size_t plants = 0; // in all, after the look
        std::optional<runtime::TimerSource::Duration> next;
    };
    const auto longest = runtime::TimerSource::Duration(AppSession::plantingLongestWait);
    for (const auto& step : {
             Step{"the first look starts the schedule; the referral is due tomorrow at 10:00",
                  local(1, 9, 0), 5, 0, longest},
             Step{"still most of a day to go", local(1, 15, 0), 5, 0, longest},
             Step{"two minutes to go: just those", local(2, 9, 58), 5, 0, 2min},
             Step{"due, the user away: every 30 seconds", local(2, 10, 0), 60, 0, 30s},
             Step{"due, the user's idle time unknown", local(2, 10, 0), std::nullopt, 0, 30s},
             Step{"the user back: the referral; the next one tomorrow", local(2, 10, 1), 5, 1,
                  longest},
             Step{"the day after at 10:00: the time-saved note", local(3, 10, 0), 5, 2, longest},
             Step{"Full Disk Access, granted here, skipped: the schedule ends", local(4, 10, 0), 5,
                  2, std::nullopt},
         }) {
        SCOPED_TRACE(step.what);
        // One wait at a time, the planting's.
        ASSERT_EQ(timers->pendingCount(), 1u);
        const auto waited = timers->untilNext();
        h.clock.set(step.clock);
        input.setIdleSeconds(step.idle);
        timers->advance(*waited);
        // The referral's look awaits the invite lookup and the plant before it waits again.
        EXPECT_TRUE(
            spinUntil([&] { return plants() == step.plants && timers->untilNext() == step.next; }));
        EXPECT_EQ(plants(), step.plants);
        EXPECT_EQ(timers->untilNext(), step.next);
    }
    EXPECT_EQ(h.defaults.string("plantedSuggestions.count"), "3");
}

// The session's end cancels planting's longest wait: nothing looks when the clock moves on.
TEST_F(SessionTest, TheSessionsEndCancelsPlantingsLongWait) {
    platform::input::SimulatedInputSource input;
    input.setIdleSeconds(5);
    SessionHarness h(sourceDir());
    h.clock.set(local(1, 9, 0));
    const auto timers = std::make_shared<runtime::ManualTimerSource>();
    auto s = plantingSession(h, input, timers);
    timers->advance(AppSession::plantingInterval);
    ASSERT_TRUE(spinUntil([&] { return h.defaults.contains("plantedSuggestions.at"); }));
    ASSERT_EQ(timers->untilNext(),
              std::optional(runtime::TimerSource::Duration(AppSession::plantingLongestWait)));
    runtime::testing::stopHostCleanly(AppSessionProbe(*s).runtime());
    s.reset();
    EXPECT_EQ(timers->pendingCount(), 0u);
    h.clock.set(local(2, 10, 0));
    timers->advance(24h);
    EXPECT_EQ(h.defaults.string("plantedSuggestions.at"),
              identity::isoMilliseconds(local(1, 9, 0)));
}

// A session that ends while its own tasks wait on a timer unwinds them with the cancellation:
// left suspended, each kept its frame, and the frame its wait's source, for good (every sign-out
// and quit leaked them). Another owner's timer on the same source runs on.
TEST_F(SessionTest, TheSessionsOwnWaitsUnwindWhenItEnds) {
    harness.continuous = std::make_shared<runtime::ManualTimerSource>();
    harness.defaults.set("hasCompletedOnboarding", true);
    auto& s = startSignedIn();
    ASSERT_EQ(s.phase(), AppPhase::ready);
    Walk walk;
    walk.install(s);
    struct Case {
        const char* what;
        std::shared_ptr<runtime::testing::Outcome<void>> outcome;
    };
    std::vector<Case> cases;
    cases.push_back({"the proactive start", watch(s.startProactive())});
    ASSERT_TRUE(spinUntil([&] { return count("session.set") == 2; }));
    cases.push_back({"the tour search", watch(probe().searchTour())});
    cases.push_back({"a sleep", watch(probe().sleep(1h))});
    int othersFired = 0;
    harness.continuous->start(1h, [&] { ++othersFired; });
    QCoreApplication::processEvents();
    for (const auto& c : cases) {
        ASSERT_FALSE(c.outcome->done) << c.what << " waits";
    }

    runtime::testing::stopHostCleanly(probe().runtime());
    session.reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.outcome->done);
        errorAs<identity::TaskCancelled>(*c.outcome);
    }
    EXPECT_EQ(harness.continuous->pendingCount(), 1u) << "only the other owner's timer is left";
    harness.continuous->advance(1h);
    EXPECT_EQ(othersFired, 1);
    EXPECT_EQ(walk.none, 0);
}

TEST_F(SessionTest, TheTourOfferHandsTheNewestFreshOfferToTheWalkthrough) {
    harness.continuous = std::make_shared<runtime::ManualTimerSource>();
    auto& s = startSignedIn();
    Walk walk;
    walk.install(s);
    // A replay at 10:00:00.300: earlier offers do not count, compared as instants.
    probe().setFirstRunSince("2026-03-01T10:00:00.300Z");
    push({feedEvent({
        offer("note", "2026-03-01T11:00:00Z", "note"),
        offer("hidden", "2026-03-01T11:00:00Z", "offer", "hidden"),
        offer("empty", "2026-03-01T11:00:00Z", "offer", "shown", ""),
        offer("before", "2026-03-01T10:00:00Z"),
        offer("offset", "2026-03-01T11:00:00+02:00"),
        offer("unreadable", "soon"),
        offer("first", "2026-03-01T10:30:00Z"),
        offer("tie", "2026-03-01T10:30:00.000Z"),
        offer("older", "2026-03-01T10:20:00Z"),
    })});
    s.offerTourSuggestion();
    EXPECT_EQ(walk.found, (std::vector<std::string>{"first"}));

    // Nothing fresh: the search waits, half a second at a time, and a newer search replaces it;
    // only the newer one hands anything on.
    walk.found.clear();
    push({feedEvent({offer("before", "2026-03-01T10:00:00Z")})});
    s.offerTourSuggestion();
    harness.continuous->advance(AppSession::tourInterval);
    s.offerTourSuggestion();
    push({feedEvent({offer("late", "2026-03-01T12:00:00Z")})});
    harness.continuous->advance(AppSession::tourInterval);
    QCoreApplication::processEvents();
    EXPECT_EQ(walk.found, (std::vector<std::string>{"late"}));
    EXPECT_EQ(walk.none, 0);

    // A slow pass since the replay, or the last checkpoint, gives up; a pass before it does not.
    struct Case {
        const char* what;
        std::string slow;
        std::int64_t checkpoint;
        int none;
    };
    for (const auto& c : {
             Case{"a slow pass before the replay",
                  R"({"autoRuns":[],"lastRunAt":"2026-03-01T10:00:00Z","running":false})", 0, 0},
             Case{"a slow pass since",
                  R"({"autoRuns":[],"lastRunAt":"2026-03-01T10:00:01Z","running":false})", 0, 1},
             Case{"the last checkpoint", "", -1, 1},
         }) {
        SCOPED_TRACE(c.what);
        walk.none = 0;
        probe().setFirstSuggestionCheckpoint(c.checkpoint);
        push({feedEvent({}, c.slow)});
        s.offerTourSuggestion();
        harness.continuous->advance(AppSession::tourInterval);
        QCoreApplication::processEvents();
        EXPECT_EQ(walk.none, c.none);
    }
    probe().setFirstSuggestionCheckpoint(0);

    // Without a moment the walkthrough hears nothing; a session gone mid-search tells nobody.
    walk.moment = false;
    walk.none = 0;
    s.offerTourSuggestion();
    EXPECT_EQ(walk.none, 0);
    walk.moment = true;
    push({feedEvent({})});
    s.offerTourSuggestion();
    runtime::testing::stopHostCleanly(probe().runtime());
    session.reset();
    harness.continuous->advance(AppSession::tourInterval * 4);
    QCoreApplication::processEvents();
    EXPECT_EQ(walk.none, 0);
    EXPECT_TRUE(walk.found.size() == 1);
}

TEST_F(SessionTest, TheJustInTimeMarksGoWithTheUserAndTheSettingsStay) {
    auto& s = startSignedIn(R"({"suggestions": {"justInTime": {"answers": [
        {"skipped": "paused", "suggestions": []}]}}})");
    auto& model = *s.justInTime();
    contracts::JustInTimeSuggestion offered;
    offered.id = "j1";
    offered.title = "Reply to Ana";
    model.setAsked(true);
    model.mark({{offered, "anchor", false}}, 12);
    model.setDrafts({{"j1", "later"}});
    model.setAcceptingID("j1");
    model.setGlowsOnAsk(false);
    // An ask goes through the session's link.
    contracts::JustInTimeParameters reading;
    reading.input.elements.push_back({});
    const auto asked = await(model.ask(reading, true));
    ASSERT_TRUE(asked.value) << asked.errorText();
    EXPECT_EQ(asked.value->skipped, contracts::JustInTimeSkip::paused);
    const auto diagnostics = model.diagnostics();

    probe().resetUserState();
    EXPECT_FALSE(model.asked());
    EXPECT_TRUE(model.marked().empty());
    EXPECT_EQ(model.window(), std::nullopt);
    EXPECT_TRUE(model.drafts().empty());
    EXPECT_EQ(model.acceptingID(), "j1") << "a run under way keeps its hold";
    EXPECT_FALSE(model.glowsOnAsk());
    EXPECT_EQ(model.diagnostics(), diagnostics);

    // Opening an accepted suggestion's thread asks for the Home.
    const auto requests = s.homeRequests();
    ASSERT_TRUE(s.windows().onOpenHome);
    s.windows().onOpenHome();
    EXPECT_EQ(s.homeRequests(), requests + 1);
}
