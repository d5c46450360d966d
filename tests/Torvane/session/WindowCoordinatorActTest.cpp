// What the window coordinator does with the user's choice on a just-in-time suggestion, on the
// real link to the stand-in host with the Home, its feed and the just-in-time model: minimising
// and closing with the note's words, opening the accepted suggestion's thread, and running it,
// its access checked first when the feed knows none, with the reasons a run did not start.

#include "Torvane/session/WindowCoordinator.h"
#include "Torvane/suggestions/JustInTimeModel.h"
#include "tests/Torvane/home/HomeHarness.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace torvane;
using suggestions::JustInTimeAction;
using suggestions::JustInTimeModel;

namespace window_coordinator_act_test {

using home::testing::HomeHarness;
using runtime::testing::await;
using runtime::testing::spinUntil;

contracts::JustInTimeSuggestion
offer(const std::string& id,
      contracts::OperationPoint point = contracts::OperationPoint::googleCalendar) {
    contracts::JustInTimeSuggestion s;
    s.id = id;
    s.title = "Book the room " + id;
    s.message = "The review has no room yet.";
    s.shortLabel = "Book room";
    s.operationPoint = point;
    s.annotation = {0, "review"};
    return s;
}

struct Acting {
    explicit Acting(const std::string& sections = "")
        : h(R"({"chat": {"agent": false})" + sections + "}")
        , settings(h.chat.dir.filePath("settings.ini")) {
        JustInTimeModel::Dependencies deps;
        deps.defaults = &settings;
        deps.clock = &h.chat.clock;
        model = std::make_unique<JustInTimeModel>(*h.chat.client, h.chat.analytics, deps);
        windows.setServices(
            {h.chat.client.get(), &h.chat.analytics, h.executions.get(), h.model.get()});
        windows.onOpenHome = [this] { ++homeOpened; };
    }
    ~Acting() {
        model.reset();
        // The coordinator's tasks end with the host.
    }

    // The suggestion drawn as a mark, with a note typed into it.
    void draw(const contracts::JustInTimeSuggestion& s, std::optional<std::string> draft = {}) {
        model->mark({{s, "anchor", false}}, 9);
        if (draft) {
            model->setDrafts({{s.id, *draft}});
        }
    }
    bool drawn(const std::string& id) const {
        for (const auto& m : model->marked()) {
            if (m.suggestion.id == id) {
                return true;
            }
        }
        return false;
    }
    // Acts inside a user action, as the views do.
    void act(const contracts::JustInTimeSuggestion& s, const JustInTimeAction& action) {
        h.chat.analytics.action("Test.act", "test", {}, [&] { windows.act(s, action, *model); });
    }
    // Lets the Home's waits move on until `done`.
    bool waitFor(const std::function<bool()>& done) {
        return spinUntil([&] {
            h.chat.continuous->advance(std::chrono::milliseconds(100));
            return done();
        });
    }

    HomeHarness h;
    identity::UserDefaults settings;
    std::unique_ptr<JustInTimeModel> model;
    session::WindowCoordinator windows;
    int homeOpened = 0;
};

} // namespace window_coordinator_act_test

using window_coordinator_act_test::Acting;
using window_coordinator_act_test::offer;

TEST(WindowCoordinatorActTest, MinimizingOnlyTakesTheMarkDown) {
    Acting a;
    a.draw(offer("j1"), "a note");
    a.act(offer("j1"), JustInTimeAction::minimize());
    EXPECT_FALSE(a.drawn("j1"));
    EXPECT_TRUE(a.model->drafts().empty());
    a.h.chat.drain();
    EXPECT_EQ(a.h.chat.received("suggestions.closeJustInTime"), 0u);
    EXPECT_EQ(a.h.chat.received("suggestions.acceptJustInTime"), 0u);
}

TEST(WindowCoordinatorActTest, ClosingSendsTheNotesTrimmedWords) {
    struct Case {
        const char* what;
        std::optional<std::string> draft;
        std::optional<std::string> sent;
    };
    for (const auto& c : std::vector<Case>{
             {"no note", std::nullopt, std::nullopt},
             {"a note of spaces and line breaks", " \n\t \n", std::nullopt},
             {"words with space around them", "\n  Not during meetings \n", "Not during meetings"},
         }) {
        SCOPED_TRACE(c.what);
        Acting a;
        a.draw(offer("j1"), c.draft);
        a.act(offer("j1"), JustInTimeAction::close());
        EXPECT_FALSE(a.drawn("j1")) << "taken down before the host hears";
        ASSERT_TRUE(a.h.chat.waitFor("suggestions.closeJustInTime", 1));
        const auto sent = a.h.chat.requests("suggestions.closeJustInTime").at(0).as_object();
        EXPECT_EQ(sent.at("suggestion").at("id"), "j1");
        if (c.sent) {
            EXPECT_EQ(sent.at("text"), c.sent->c_str());
        } else {
            EXPECT_FALSE(sent.contains("text"));
        }
    }
}

TEST(WindowCoordinatorActTest, OpeningTheThreadShowsTheAcceptedSuggestionInTheHome) {
    Acting a;
    a.draw(offer("j1"));
    const auto request = a.h.model->navigationRequest();
    a.act(offer("j1"), JustInTimeAction::openThread());
    ASSERT_TRUE(a.waitFor([&] { return a.h.model->showsThread(); }));
    EXPECT_EQ(a.homeOpened, 1);
    EXPECT_FALSE(a.drawn("j1"));
    const auto selected = a.h.model->selected();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->title, "Book the room j1");
    EXPECT_NE(a.h.model->navigationRequest(), request);
    EXPECT_EQ(a.model->acceptingID(), std::nullopt);
    EXPECT_EQ(a.h.chat.received("executions.execute"), 0u);
}

TEST(WindowCoordinatorActTest, ARefusedAcceptLeavesTheMarkAndSaysWhy) {
    for (const auto& action : {JustInTimeAction::openThread(), JustInTimeAction::run()}) {
        Acting a(R"(, "suggestions": {"justInTime": {"refuseAccept": "Gone."}})");
        a.draw(offer("j1"));
        a.act(offer("j1"), action);
        ASSERT_TRUE(a.waitFor([&] { return a.model->acceptError().has_value(); }));
        EXPECT_EQ(a.model->acceptError(), "Gone.");
        EXPECT_TRUE(a.drawn("j1"));
        EXPECT_EQ(a.homeOpened, 0);
        EXPECT_EQ(a.model->acceptingID(), std::nullopt);
        a.h.chat.drain();
        EXPECT_EQ(a.h.chat.received("executions.execute"), 0u);
    }
}

TEST(WindowCoordinatorActTest, ARunChecksAccessTheFeedDoesNotKnowThenStarts) {
    struct Case {
        const char* what;
        bool accessKnown;
        std::size_t snapshots; // access checks sent
    };
    for (const auto& c : {Case{"access unknown", false, 1}, Case{"access known", true, 1}}) {
        SCOPED_TRACE(c.what);
        Acting a(R"(, "methods": {"executions.execute": [{"hold": true}]})");
        if (c.accessKnown) {
            EXPECT_TRUE(
                *await(a.h.feed->prepareAccess(contracts::OperationPoint::googleCalendar)).value);
        }
        a.draw(offer("j1"));
        a.act(offer("j1"), JustInTimeAction::run("Only the big room"));
        ASSERT_TRUE(a.h.chat.waitFor("executions.execute", 1));
        // While the run starts, the suggestion stays marked and no other accept gets through.
        EXPECT_EQ(a.model->acceptingID(), "j1");
        EXPECT_TRUE(a.drawn("j1"));
        a.draw(offer("j2"));
        a.act(offer("j2"), JustInTimeAction::openThread());
        a.h.chat.drain();
        EXPECT_EQ(a.h.chat.received("suggestions.acceptJustInTime"), 1u);
        EXPECT_EQ(a.h.chat.received("operationPointAccess.snapshot"), c.snapshots);
        const auto sent = a.h.chat.requests("executions.execute").at(0);
        EXPECT_EQ(sent.at("instructions"), "Only the big room");

        a.h.chat.release(R"({"result": {"accepted": true}})");
        ASSERT_TRUE(a.waitFor([&] { return !a.model->acceptingID(); }));
        EXPECT_FALSE(a.drawn("j1"));
        EXPECT_EQ(a.model->acceptError(), std::nullopt);
    }
}

TEST(WindowCoordinatorActTest, ARunThatDoesNotStartSaysWhyAndStaysMarked) {
    struct Case {
        const char* what;
        std::string sections;
        const char* error;
    };
    for (
        const auto& c : std::vector<Case>{
            {"refused with a reason",
             R"(, "suggestions": {"refuseExecute": "The runner is busy."})", "The runner is busy."},
            {"refused without one", R"(, "suggestions": {"refuseExecute": ""})",
             "Execution could not be started."},
            {"its access cannot be checked",
             R"(, "suggestions": {"refuse": {"operationPointAccess.snapshot": "No access service."}})",
             "No access service."},
            {"started, but its access is still to grant",
             R"(, "suggestions": {"access": {"google_calendar": {"granted": false,
                                                                    "required": true}}},
                 "methods": {"operationPointAccess.request": [{"respond": {"result":
                    {"granted": false, "kind": "none", "operationPoint": "google_calendar",
                     "required": true}}}]})",
             "Grant Google Calendar access"},
        }) {
        SCOPED_TRACE(c.what);
        Acting a(c.sections);
        a.draw(offer("j1"));
        a.act(offer("j1"), JustInTimeAction::run());
        ASSERT_TRUE(a.waitFor([&] { return a.model->acceptError().has_value(); }));
        EXPECT_EQ(a.model->acceptError(), c.error);
        EXPECT_TRUE(a.drawn("j1"));
        ASSERT_TRUE(a.waitFor([&] { return !a.model->acceptingID(); }));
    }
}

TEST(WindowCoordinatorActTest, ARunRefusedWithoutWordsFromTheFeedSaysItCouldNotStart) {
    // The point's access is being checked already: the run is refused, and the feed says nothing.
    Acting a(R"(, "methods": {"operationPointAccess.snapshot": [{"hold": true}]})");
    auto checking =
        runtime::testing::watch(a.h.feed->prepareAccess(contracts::OperationPoint::googleCalendar));
    ASSERT_TRUE(a.h.chat.waitFor("operationPointAccess.snapshot", 1));
    a.draw(offer("j1"));
    a.act(offer("j1"), JustInTimeAction::run());
    ASSERT_TRUE(a.waitFor([&] { return a.model->acceptError().has_value(); }));
    EXPECT_EQ(a.model->acceptError(), "The run couldn't start.");
    EXPECT_TRUE(a.drawn("j1"));
    EXPECT_EQ(a.model->acceptingID(), std::nullopt);
    EXPECT_EQ(a.h.chat.received("executions.execute"), 0u);
    a.h.chat.release(R"({"result": {"granted": true, "kind": "none",
        "operationPoint": "google_calendar", "required": false}})");
    ASSERT_TRUE(spinUntil([&] { return checking->done; }));
}
