// The just-in-time model against the stand-in host through the real link: its settings as the
// preferences file holds them, the reasoning level an ask sends, the diagnostics lines in the
// user's locale, one accept at a time, closes, and the drawn marks with their drafts.

#include "Torvane/suggestions/JustInTimeModel.h"

#include "Torvane/runtime/bridge/RuntimeAnalytics.h"
#include "tests/Torvane/runtime/HostHarness.h"

#include <QLocale>
#include <QSignalSpy>
#include <boost/json.hpp>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::suggestions;
using namespace torvane::runtime::testing;
using contracts::JustInTimeReasoning;
using runtime::testing::await;
using runtime::testing::watch;

namespace {

// Times of day read the same wherever the test runs.
struct InUTC {
    InUTC() {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

class JustInTimeHarness : public InUTC, public KeptAnalytics, public HostHarness {
public:
    explicit JustInTimeHarness(const std::string& scenario = "{}")
        : settings(dir.filePath("settings.ini")) {
        runtime::connectAnalytics(*client, analytics);
        startHost(scenario);
    }
    ~JustInTimeHarness() { stopHost(Ending::atOnce); }

    // The model, made on first use so that a test can store settings before.
    JustInTimeModel& model() {
        if (!model_) {
            JustInTimeModel::Dependencies deps;
            deps.defaults = &settings;
            deps.clock = &clock;
            deps.elapsed = [this] { return elapsed; };
            deps.ambientMarksOn = [this] { return ambientMarks; };
            model_ = std::make_unique<JustInTimeModel>(*client, analytics, std::move(deps));
            model_->onSuggestionsChanged = [this] { ++suggestionCalls; };
        }
        return *model_;
    }

    identity::UserDefaults settings;
    double elapsed = 50;
    bool ambientMarks = false;
    int suggestionCalls = 0;

private:
    std::unique_ptr<JustInTimeModel> model_;
};

contracts::JustInTimeSuggestion jit(const std::string& id, const std::string& title = "Reply") {
    contracts::JustInTimeSuggestion s;
    s.id = id;
    s.title = title;
    s.message = "Answer the question in the thread.";
    s.shortLabel = "Reply";
    s.annotation = {0, "question"};
    return s;
}

// A reading of `count` pieces of text.
contracts::JustInTimeParameters reading(int count) {
    contracts::JustInTimeParameters p;
    for (int i = 0; i < count; ++i) {
        contracts::JustInTimeElement e;
        e.text = "line " + std::to_string(i);
        p.input.elements.push_back(e);
    }
    return p;
}

std::string suggestionJSON(const std::string& id) {
    return R"({"annotation":{"element":0,"quote":"q"},"id":")" + id +
           R"(","message":"m","operationPoint":"google_docs","shortLabel":"s","title":"T )" + id +
           "\"}";
}

JustInTimeModel::Marked marked(const std::string& id, bool inPage = false) {
    return {jit(id), "anchor-" + id, inPage};
}

std::vector<std::string> ids(const std::vector<JustInTimeModel::Marked>& list) {
    std::vector<std::string> out;
    for (const auto& m : list) {
        out.push_back(m.suggestion.id);
    }
    return out;
}

TEST(JustInTimeModelTest, SettingsCountOnlyTheirOwnKindsAndAreWrittenOnEveryAssignment) {
    struct Case {
        const char* key;
        const char* stored;
        std::function<std::string(JustInTimeModel&)> read;
        const char* expected;
    };
    const auto flag = [](bool (JustInTimeModel::*get)() const) {
        return [get](JustInTimeModel& m) { return std::string((m.*get)() ? "true" : "false"); };
    };
    const auto asked = [](JustInTimeModel& m) { return m.askedReasoningText().toStdString(); };
    const auto ambient = [](JustInTimeModel& m) { return m.ambientReasoningText().toStdString(); };
    const auto glow = flag(&JustInTimeModel::glowsOnAsk);
    const auto handOff = flag(&JustInTimeModel::handsOffSelection);
    const auto background = flag(&JustInTimeModel::asksInBackground);
    for (const auto& c : std::vector<Case>{
             {JustInTimeModel::glowKey, nullptr, glow, "true"},
             {JustInTimeModel::glowKey, "false", glow, "false"},
             {JustInTimeModel::glowKey, "yes", glow, "true"},
             {JustInTimeModel::glowKey, "0", glow, "true"},
             {JustInTimeModel::handOffKey, "false", handOff, "false"},
             {JustInTimeModel::handOffKey, "off", handOff, "true"},
             {JustInTimeModel::inBackgroundKey, "false", background, "false"},
             {JustInTimeModel::inBackgroundKey, "FALSE", background, "true"},
             {JustInTimeModel::askedReasoningKey, nullptr, asked, "low"},
             {JustInTimeModel::askedReasoningKey, "high", asked, "high"},
             {JustInTimeModel::askedReasoningKey, "bogus", asked, "low"},
             {JustInTimeModel::askedReasoningKey, "None", asked, "low"},
             {JustInTimeModel::ambientReasoningKey, nullptr, ambient, "none"},
             {JustInTimeModel::ambientReasoningKey, "medium", ambient, "medium"},
             {JustInTimeModel::ambientReasoningKey, "bogus", ambient, "none"},
         }) {
        SCOPED_TRACE(std::string(c.key) + " = " + (c.stored ? c.stored : "(absent)"));
        JustInTimeHarness h;
        if (c.stored) {
            h.settings.set(c.key, c.stored);
        }
        auto& m = h.model();
        EXPECT_EQ(c.read(m), c.expected);
        // Reading repairs nothing.
        EXPECT_EQ(h.settings.string(c.key),
                  c.stored ? std::optional<std::string>(c.stored) : std::nullopt);
    }

    // Each assignment writes, an unchanged value too; only a change notifies.
    JustInTimeHarness h;
    auto& m = h.model();
    for (const auto* key :
         {JustInTimeModel::handOffKey, JustInTimeModel::inBackgroundKey, JustInTimeModel::glowKey,
          JustInTimeModel::askedReasoningKey, JustInTimeModel::ambientReasoningKey}) {
        EXPECT_FALSE(h.settings.contains(key)) << key << " is written at start";
    }
    int handOffCalls = 0;
    m.onHandOffChanged = [&] { ++handOffCalls; };
    QSignalSpy glows(&m, &JustInTimeModel::glowsOnAskChanged);
    QSignalSpy levels(&m, &JustInTimeModel::askedReasoningChanged);
    m.setGlowsOnAsk(true);
    m.setHandsOffSelection(true);
    m.setAsksInBackground(true);
    m.setAskedReasoning(JustInTimeReasoning::low);
    m.setAmbientReasoning(JustInTimeReasoning::none);
    EXPECT_EQ(h.settings.storedBool(JustInTimeModel::glowKey), true);
    EXPECT_EQ(h.settings.storedBool(JustInTimeModel::handOffKey), true);
    EXPECT_EQ(h.settings.storedBool(JustInTimeModel::inBackgroundKey), true);
    EXPECT_EQ(h.settings.string(JustInTimeModel::askedReasoningKey), "low");
    EXPECT_EQ(h.settings.string(JustInTimeModel::ambientReasoningKey), "none");
    EXPECT_EQ(glows.count(), 0);
    EXPECT_EQ(levels.count(), 0);
    EXPECT_EQ(handOffCalls, 1) << "the hand-off hook hears every write";
    m.setGlowsOnAsk(false);
    m.setAskedReasoningText("medium");
    m.setAskedReasoningText("loud"); // no such level: nothing happens
    EXPECT_EQ(glows.count(), 1);
    EXPECT_EQ(levels.count(), 1);
    EXPECT_EQ(h.settings.storedBool(JustInTimeModel::glowKey), false);
    EXPECT_EQ(h.settings.string(JustInTimeModel::askedReasoningKey), "medium");

    // Written values read back the same in the next model, in this process and from the file.
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "from the file" : "in this process");
        identity::UserDefaults file(h.dir.filePath("settings.ini"));
        JustInTimeModel::Dependencies again;
        again.defaults = fromFile ? &file : &h.settings;
        JustInTimeModel next(*h.client, h.analytics, again);
        EXPECT_FALSE(next.glowsOnAsk());
        EXPECT_TRUE(next.handsOffSelection());
        EXPECT_EQ(next.askedReasoning(), JustInTimeReasoning::medium);
    }
}

TEST(JustInTimeModelTest, AnAskSendsItsLevelExceptLowWhichIsTheHostsOwn) {
    struct Case {
        const char* what;
        bool askedFor;
        JustInTimeReasoning asked;
        JustInTimeReasoning ambient;
        const char* sent; // none: no "reasoning" key
    };
    for (const auto& c : std::vector<Case>{
             {"asked for at low", true, JustInTimeReasoning::low, JustInTimeReasoning::none,
              nullptr},
             {"in the background at none", false, JustInTimeReasoning::low,
              JustInTimeReasoning::none, "none"},
             {"asked for at high", true, JustInTimeReasoning::high, JustInTimeReasoning::none,
              "high"},
             {"in the background at low", false, JustInTimeReasoning::high,
              JustInTimeReasoning::low, nullptr},
             {"in the background at medium", false, JustInTimeReasoning::low,
              JustInTimeReasoning::medium, "medium"},
         }) {
        SCOPED_TRACE(c.what);
        JustInTimeHarness h;
        auto& m = h.model();
        m.setAskedReasoning(c.asked);
        m.setAmbientReasoning(c.ambient);
        auto params = reading(2);
        params.reasoning = JustInTimeReasoning::high; // the model's level replaces the caller's
        const auto answer = await(m.ask(params, c.askedFor));
        ASSERT_TRUE(answer.value) << answer.errorText();
        const auto sent = h.parameters("suggestions.justInTime").at(0).as_object();
        if (c.sent) {
            ASSERT_TRUE(sent.contains("reasoning"));
            EXPECT_EQ(sent.at("reasoning").as_string(), c.sent);
        } else {
            EXPECT_FALSE(sent.contains("reasoning")) << boost::json::serialize(sent);
        }
        EXPECT_EQ(sent.at("input").at("elements").as_array().size(), 2u);
    }
}

TEST(JustInTimeModelTest, TheLastAskLineTellsHowEachAskEnded) {
    const auto debug = [](const std::string& model) {
        return R"("debug":{"answer":"","context":"","model":")" + model + R"(","prompt":""})";
    };
    struct Case {
        const char* what;
        std::string answers;
        const char* lastAsk; // after the time of day
        std::int64_t modelCalls;
        std::optional<std::string> model;
        std::size_t checked;  // analytics events
        std::size_t returned; // suggestions handed back
    };
    for (const auto& c : std::vector<Case>{
             {"paused", R"({"skipped":"paused","suggestions":[)" + suggestionJSON("a") + "]}",
              " \u00b7 skipped: Torvane is paused", 0, std::nullopt, 0, 1},
             {"excluded", R"({"skipped":"excluded","suggestions":[]})",
              " \u00b7 skipped: a privacy exclusion holds this window back", 0, std::nullopt, 0, 0},
             {"answered",
              "{" + debug("m-2") + R"(,"suggestions":[)" + suggestionJSON("a") + "," +
                  suggestionJSON("b") + "," + suggestionJSON("c") + "]}",
              " \u00b7 asked the model about 12 pieces of text: 3 to mark, in 1.5 s, reasoning "
              "low",
              1, "m-2", 1, 3},
         }) {
        SCOPED_TRACE(c.what);
        JustInTimeHarness h(R"({"suggestions": {"justInTime": {"answers": [)" + c.answers + "]}}}");
        auto& m = h.model();
        QSignalSpy diagnostics(&m, &JustInTimeModel::diagnosticsChanged);
        QSignalSpy lastAsk(&m, &JustInTimeModel::lastAskChanged);
        // The views read the line as a property: empty ("None yet") before the first ask.
        EXPECT_EQ(m.property("lastAsk").toString(), QString());
        h.elapsed = 10;
        auto asking = watch(m.ask(reading(12), true));
        EXPECT_EQ(m.property("lastAsk").toString(), QString::fromUtf8("Asking\u2026"));
        EXPECT_EQ(m.diagnostics().asks, 1);
        EXPECT_EQ(m.diagnostics().lastAsk, "Asking\u2026");
        h.elapsed = 11.5;
        // The line tells when the ask began, not when it ended.
        h.clock.advance(90);
        ASSERT_TRUE(spinUntil([&] { return asking->done; }));
        ASSERT_TRUE(asking->value) << asking->errorText();
        EXPECT_EQ(asking->value->suggestions.size(), c.returned);
        const auto& d = m.diagnostics();
        EXPECT_EQ(d.asks, 1);
        EXPECT_EQ(d.modelCalls, c.modelCalls);
        EXPECT_EQ(d.model, c.model);
        ASSERT_TRUE(d.lastAsk);
        EXPECT_TRUE(d.lastAsk->ends_with(c.lastAsk)) << *d.lastAsk;
        EXPECT_FALSE(d.lastAsk->starts_with(" ")) << "the line begins with the time of day";
        EXPECT_EQ(diagnostics.count(), 2);
        EXPECT_EQ(lastAsk.count(), 2);
        EXPECT_EQ(m.property("lastAsk").toString().toStdString(), *d.lastAsk);
        const auto checked = h.recorded("just_in_time_checked");
        ASSERT_EQ(checked.size(), c.checked);
        if (c.checked) {
            EXPECT_EQ(checked[0].at("status"), "succeeded");
            EXPECT_EQ(checked[0].at("count"), 3);
            EXPECT_DOUBLE_EQ(checked[0].at("durationMs").as_double(), 1500.0);
        }
    }

    // An answer without a debug record keeps the model of the one before.
    JustInTimeHarness h(R"({"suggestions": {"justInTime": {"answers": [{)" + debug("m-1") +
                        R"(,"suggestions":[]}, {"suggestions":[]}]}}})");
    auto& m = h.model();
    ASSERT_TRUE(await(m.ask(reading(1), false)).value);
    ASSERT_TRUE(await(m.ask(reading(1), false)).value);
    EXPECT_EQ(m.diagnostics().model, "m-1");
    EXPECT_EQ(m.diagnostics().modelCalls, 2);
    EXPECT_TRUE(m.diagnostics().lastAsk->ends_with("reasoning none"));
}

TEST(JustInTimeModelTest, TimesOfDayAndSecondsAreWrittenInTheUsersLocale) {
    struct Case {
        QLocale locale;
        const char* lastAsk;
        const char* event; // five seconds later
    };
    // 1,780,000,000 s after the epoch is 20:26:40 in UTC.
    for (const auto& c : std::vector<Case>{
             {QLocale(QLocale::English, QLocale::UnitedStates),
              "8:26:40 PM \u00b7 asked the model about 1 pieces of text: 0 to mark, in 2.3 s, "
              "reasoning low",
              "8:26:45 PM \u00b7 Marked 2"},
             {QLocale(QLocale::German, QLocale::Germany),
              "20:26:40 \u00b7 asked the model about 1 pieces of text: 0 to mark, in 2,3 s, "
              "reasoning low",
              "20:26:45 \u00b7 Marked 2"},
         }) {
        SCOPED_TRACE(c.locale.name().toStdString());
        const QLocale before;
        QLocale::setDefault(c.locale);
        JustInTimeHarness h;
        auto& m = h.model();
        h.elapsed = 1;
        auto asking = watch(m.ask(reading(1), true));
        h.elapsed = 3.26;
        h.clock.advance(5); // the line tells when the ask began
        ASSERT_TRUE(spinUntil([&] { return asking->done; }));
        EXPECT_EQ(m.diagnostics().lastAsk, c.lastAsk);
        m.event("Marked 2");
        EXPECT_EQ(m.diagnostics().events.back(), c.event);
        QLocale::setDefault(before);
    }
}

TEST(JustInTimeModelTest, WithoutTheHostAnAskFailsAndACloseLeavesOneLine) {
    InUTC utc;
    KeptAnalytics kept;
    // A link never started: every call fails as with a host that is not running.
    runtime::RuntimeClient idle(std::make_shared<runtime::ManualTimerSource>());
    runtime::connectAnalytics(idle, kept.analytics);
    identity::UserDefaults settings(kept.dir.filePath("settings.ini"));
    JustInTimeModel::Dependencies deps;
    deps.defaults = &settings;
    deps.clock = &kept.clock;
    JustInTimeModel m(idle, kept.analytics, deps);

    const auto asked = await(m.ask(reading(3), true));
    EXPECT_FALSE(asked.value);
    EXPECT_EQ(asked.errorText(), "The local runtime is not running.");
    EXPECT_TRUE(m.diagnostics().lastAsk->ends_with(" \u00b7 failed: The local runtime is not "
                                                   "running."))
        << *m.diagnostics().lastAsk;
    EXPECT_EQ(m.diagnostics().asks, 1);
    EXPECT_EQ(m.diagnostics().modelCalls, 0);
    const auto checked = kept.recorded("just_in_time_checked");
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0].at("status"), "failed");
    EXPECT_FALSE(checked[0].contains("count"));

    const auto before = m.diagnostics();
    await(m.close(jit("a", "Reply to Ana"), std::string("later")));
    auto after = m.diagnostics();
    ASSERT_EQ(after.events.size(), 1u);
    EXPECT_TRUE(after.events[0].ends_with(
        " \u00b7 Couldn't close \"Reply to Ana\": The local runtime is not running."))
        << after.events[0];
    after.events.clear();
    EXPECT_EQ(after, before) << "nothing else of the diagnostics changes";

    // A failed accept says why and keeps nothing.
    EXPECT_FALSE(*await(m.accept(jit("a"))).value);
    EXPECT_EQ(m.acceptError(), "The local runtime is not running.");
    EXPECT_EQ(m.acceptingID(), std::nullopt);
    const auto accepted = kept.recorded("just_in_time_accepted");
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0].at("status"), "failed");
    EXPECT_EQ(accepted[0].at("objectId"), "a");
}

TEST(JustInTimeModelTest, OneAcceptAtATime) {
    JustInTimeHarness h(R"({"methods": {"suggestions.acceptJustInTime": [{"hold": true}]}})");
    auto& m = h.model();
    m.setAcceptError("an earlier failure");
    auto first = watch(m.accept(jit("a")));
    EXPECT_EQ(m.acceptingID(), "a");
    EXPECT_EQ(m.acceptError(), std::nullopt);
    ASSERT_TRUE(h.waitFor("suggestions.acceptJustInTime", 1));

    // A second one while the first is in flight sends nothing and tells nothing.
    const auto second = await(m.accept(jit("b")));
    EXPECT_EQ(*second.value, std::nullopt);
    EXPECT_EQ(m.acceptingID(), "a");
    h.release(R"({"result": {"createdAt":"2026-03-01T09:00:00Z","id":"chat-a","message":"m",
        "operationPoint":"google_docs","shortLabel":"s","state":{"canRun":true,"kind":"offer",
        "phase":"shown"},"title":"T","updatedAt":"2026-03-01T09:00:00Z"}})");
    ASSERT_TRUE(spinUntil([&] { return first->done; }));
    ASSERT_TRUE(*first->value);
    EXPECT_EQ((*first->value)->id, "chat-a");
    EXPECT_EQ(m.acceptingID(), std::nullopt);
    EXPECT_EQ(h.received("suggestions.acceptJustInTime"), 1u);
    const auto accepted = h.recorded("just_in_time_accepted");
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0].at("chatId"), "chat-a");
    EXPECT_EQ(accepted[0].at("objectId"), "a");
    EXPECT_EQ(accepted[0].at("status"), "succeeded");

    // While the window coordinator holds the id for a run, accepts are refused the same way.
    m.setAcceptingID("a");
    EXPECT_EQ(*await(m.accept(jit("c"))).value, std::nullopt);
    EXPECT_EQ(h.received("suggestions.acceptJustInTime"), 1u);
    EXPECT_EQ(h.recorded("just_in_time_accepted").size(), 1u);
}

TEST(JustInTimeModelTest, AnAcceptedSuggestionJoinsTheHostsFeedAndARefusalIsShown) {
    {
        JustInTimeHarness h;
        auto& m = h.model();
        const auto record = await(m.accept(jit("a", "Reply to Ana")));
        ASSERT_TRUE(*record.value);
        EXPECT_EQ((*record.value)->title, "Reply to Ana");
        EXPECT_EQ(h.received("suggestions.acceptJustInTime"), 1u);
        // A close carries the user's words, and no text key without them.
        await(m.close(jit("b"), std::nullopt));
        await(m.close(jit("c"), std::string("Not for this thread")));
        const auto closes = h.parameters("suggestions.closeJustInTime");
        ASSERT_EQ(closes.size(), 2u);
        EXPECT_EQ(closes[0].at("suggestion").at("id"), "b");
        EXPECT_FALSE(closes[0].as_object().contains("text"));
        EXPECT_EQ(closes[1].at("text"), "Not for this thread");
        EXPECT_TRUE(m.diagnostics().events.empty());
    }
    JustInTimeHarness h(R"({"suggestions": {"justInTime": {"refuseAccept": ""}}})");
    auto& m = h.model();
    QSignalSpy errors(&m, &JustInTimeModel::acceptErrorChanged);
    EXPECT_EQ(*await(m.accept(jit("a"))).value, std::nullopt);
    EXPECT_EQ(m.acceptError(), "This suggestion is no longer available.");
    EXPECT_EQ(m.acceptErrorText(), "This suggestion is no longer available.");
    EXPECT_EQ(errors.count(), 1);
}

TEST(JustInTimeModelTest, AfterNineEventsTheNewestEightRemain) {
    JustInTimeHarness h;
    auto& m = h.model();
    QSignalSpy diagnostics(&m, &JustInTimeModel::diagnosticsChanged);
    for (int i = 1; i <= 9; ++i) {
        m.event("event " + std::to_string(i));
    }
    const auto& events = m.diagnostics().events;
    ASSERT_EQ(events.size(), 8u);
    EXPECT_TRUE(events.front().ends_with("event 2"));
    EXPECT_TRUE(events.back().ends_with("event 9"));
    EXPECT_EQ(diagnostics.count(), 9);
    // The other parts' lines notify every write, an unchanged one too.
    m.setDiagnosticsScreen("Waiting for a window");
    m.setDiagnosticsText(std::nullopt);
    EXPECT_EQ(diagnostics.count(), 11);
}

TEST(JustInTimeModelTest, MarksCountOnlyNewIdsAndKeepOnlyTheirDrafts) {
    JustInTimeHarness h;
    auto& m = h.model();
    QSignalSpy marks(&m, &JustInTimeModel::markedChanged);
    QSignalSpy windows(&m, &JustInTimeModel::windowChanged);
    m.mark({marked("a"), marked("b", true)}, 7);
    EXPECT_EQ(ids(m.marked()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(m.window(), 7u);
    EXPECT_EQ(m.diagnostics().marks, 2);
    EXPECT_EQ(m.inPage(), (std::set<std::string>{"b"}));
    m.setDrafts({{"a", "first"}, {"b", "second"}});

    // b again (drawn elsewhere now), c new: only c counts and reports.
    auto moved = marked("b");
    moved.anchor = "elsewhere";
    m.mark({moved, marked("c")}, 7);
    EXPECT_EQ(m.diagnostics().marks, 3);
    const auto reported = h.recorded("just_in_time_marked");
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported[2].at("objectId"), "c");
    EXPECT_EQ(reported[2].at("inPage"), false);
    EXPECT_EQ(reported[1].at("inPage"), true);
    EXPECT_EQ(m.marked()[0].anchor, "elsewhere");
    EXPECT_TRUE(m.inPage().empty());
    EXPECT_EQ(m.drafts(), (std::map<std::string, std::string>{{"b", "second"}}));
    EXPECT_EQ(h.suggestionCalls, 2);
    EXPECT_EQ(marks.count(), 2);
    EXPECT_EQ(windows.count(), 1) << "the same window tells nobody";
    EXPECT_EQ(m.suggestions().size(), 2u);
    EXPECT_EQ(m.suggestions()[1].id, "c");

    // Removing an id that is not marked still tells the hook.
    m.remove("zzz");
    EXPECT_EQ(h.suggestionCalls, 3);
    EXPECT_EQ(m.marked().size(), 2u);
    m.remove("b");
    EXPECT_EQ(ids(m.marked()), (std::vector<std::string>{"c"}));
    EXPECT_TRUE(m.drafts().empty());
    EXPECT_EQ(h.suggestionCalls, 4);
}

TEST(JustInTimeModelTest, AResetForgetsTheMarksButNotTheRunOrTheDiagnostics) {
    JustInTimeHarness h;
    auto& m = h.model();
    m.mark({marked("a")}, 3);
    m.setDrafts({{"a", "note"}});
    m.setAcceptingID("a");
    m.setAcceptError("The run couldn't start.");
    m.setAsked(true);
    m.event("one");
    const auto diagnostics = m.diagnostics();
    m.reset();
    EXPECT_TRUE(m.marked().empty());
    EXPECT_EQ(m.window(), std::nullopt);
    EXPECT_TRUE(m.drafts().empty());
    EXPECT_EQ(m.acceptError(), std::nullopt);
    EXPECT_EQ(m.acceptingID(), "a");
    EXPECT_TRUE(m.asked());
    EXPECT_EQ(m.diagnostics(), diagnostics);
    EXPECT_EQ(h.suggestionCalls, 2);
}

TEST(JustInTimeModelTest, MarksShowWhileAskedOrWithAmbientMarksOn) {
    struct Case {
        bool asked;
        bool ambient;
        bool shows;
    };
    for (const auto& c : {Case{false, false, false}, Case{true, false, true},
                          Case{false, true, true}, Case{true, true, true}}) {
        SCOPED_TRACE(std::string("asked ") + (c.asked ? "yes" : "no") + ", ambient " +
                     (c.ambient ? "on" : "off"));
        JustInTimeHarness h;
        h.ambientMarks = c.ambient;
        auto& m = h.model();
        int showsCalls = 0;
        m.onShowsChanged = [&] { ++showsCalls; };
        m.setAsked(c.asked);
        m.setAsked(c.asked);
        EXPECT_EQ(m.showsMarks(), c.shows);
        EXPECT_EQ(showsCalls, c.asked ? 1 : 0) << "only a change calls the hook";
    }
}

TEST(JustInTimeModelTest, ActionsAreNamedAsTheViewsNameThem) {
    EXPECT_EQ(JustInTimeAction::named("run"), JustInTimeAction::run());
    EXPECT_EQ(JustInTimeAction::named("openThread"), JustInTimeAction::openThread());
    EXPECT_EQ(JustInTimeAction::named("close"), JustInTimeAction::close());
    EXPECT_EQ(JustInTimeAction::named("minimize"), JustInTimeAction::minimize());
    EXPECT_EQ(JustInTimeAction::named("dismiss"), std::nullopt);
    EXPECT_NE(JustInTimeAction::run("faster"), JustInTimeAction::run());
}

} // namespace
