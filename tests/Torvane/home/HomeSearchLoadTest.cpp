// The Home search through the real link (the pause before the host is asked, late answers, the
// local matching off the GUI thread and in order) and the Home's loading with its report.

#include "tests/Torvane/home/HomeHarness.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::home;
using namespace torvane::home::testing;

namespace {

std::string searchable() {
    auto a = chatRecord("a", {});
    a.title = "Trip";
    auto b = chatRecord("b", {user("m", "flights to lisbon")});
    b.title = "Budget";
    return holding({a, b});
}

void showChats(HomeHarness& h) {
    auto a = chatSummary("a");
    a.title = "Trip to Lisbon";
    a.shortLabel = "Trip to Lisbon";
    auto b = chatSummary("b");
    b.shortLabel = "Budget";
    h.chat.pushSnapshot(stateOf({a, b}));
}

} // namespace

TEST(HomeSearchTest, TheHostIsAskedOncePerPauseAndLocalMatchesLeaveTheGuiThread) {
    HomeHarness h(searchable());
    auto& model = *h.model;
    showChats(h);

    model.setSearchText("l");
    model.setSearchText("lisbon");
    h.chat.continuous->advance(std::chrono::milliseconds(149));
    h.chat.drain();
    EXPECT_EQ(h.chat.received("chat.search"), 0u);
    h.chat.continuous->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(h.chat.waitFor("chat.search", 1));
    const auto asked = h.chat.requests("chat.search");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].at("query").as_string(), "lisbon");

    // The host finds "b" by its message; the title matches "a" locally.
    ASSERT_TRUE(spinUntil([&] { return model.shownSearch().matches.size() == 2; }));
    EXPECT_EQ(model.shownSearch().query, "lisbon");
    EXPECT_EQ(model.chatMatches(), (std::set<std::string>{"b"}));
    EXPECT_NE(model.lastMatchThread(), nullptr);
    EXPECT_NE(model.lastMatchThread(), QThread::currentThreadId());
    EXPECT_TRUE(model.isNarrowing());
    EXPECT_EQ(model.logModel()->count(), 2);

    // Clearing asks nothing and shows every item again.
    model.setSearchText("");
    EXPECT_TRUE(model.chatMatches().empty());
    EXPECT_EQ(model.shownSearch(), HomeSearch{});
    EXPECT_FALSE(model.isNarrowing());

    // White space only: the host is asked, but nothing narrows.
    model.setSearchText("  ");
    h.chat.continuous->advance(HomeModel::searchPause);
    ASSERT_TRUE(h.chat.waitFor("chat.search", 2));
    EXPECT_EQ(model.shownSearch().query, "");
}

TEST(HomeSearchTest, LateAnswersAreDropped) {
    HomeHarness h(R"({"chat": {"agent": false}, "methods": {"chat.search": [{"hold": true}]}})");
    auto& model = *h.model;
    showChats(h);
    model.setSearchText("budget");
    h.chat.continuous->advance(HomeModel::searchPause);
    ASSERT_TRUE(h.chat.waitFor("chat.search", 1));
    model.setSearchText("budgets");
    h.chat.release(R"({"result": ["a"]})");
    h.chat.drain();
    EXPECT_TRUE(model.chatMatches().empty());

    // After a reset the previous user's answer is dropped too.
    h.chat.continuous->advance(HomeModel::searchPause);
    ASSERT_TRUE(h.chat.waitFor("chat.search", 2));
    model.reset();
    model.setSearchText("budgets");
    h.chat.release(R"({"result": ["a"]})");
    h.chat.drain();
    EXPECT_TRUE(model.chatMatches().empty());
}

TEST(HomeSearchTest, AFailedSearchKeepsTheLocalMatches) {
    HomeHarness h(
        R"({"chat": {"agent": false}, "methods": {"chat.search": [{"respond": {"ok": false, "error": "No."}}]}})");
    auto& model = *h.model;
    showChats(h);
    model.setSearchText("Budget");
    h.chat.continuous->advance(HomeModel::searchPause);
    ASSERT_TRUE(h.chat.waitFor("chat.search", 1));
    ASSERT_TRUE(spinUntil([&] { return model.shownSearch().matches.size() == 1; }));
    EXPECT_TRUE(model.chatMatches().empty());
    EXPECT_EQ(*model.shownSearch().matches.begin(), "b");
}

// Matching jobs may finish in any order; the result of an older job (built from older host
// matches) must not replace the newer one already shown.
TEST(HomeSearchTest, AnOlderLocalMatchNeverReplacesANewerOne) {
    HomeHarness h(searchable(), true);
    auto& model = *h.model;
    showChats(h);
    model.setSearchText("lisbon");
    ASSERT_EQ(h.matchJobs.size(), 1u); // without the host's matches yet
    h.chat.continuous->advance(HomeModel::searchPause);
    ASSERT_TRUE(spinUntil([&] { return !model.chatMatches().empty(); }));
    ASSERT_EQ(h.matchJobs.size(), 2u); // with them

    h.runMatchJob(1);
    EXPECT_EQ(model.shownSearch().matches, (std::set<std::string>{"a", "b"}));
    h.runMatchJob(0);
    EXPECT_EQ(model.shownSearch().matches, (std::set<std::string>{"a", "b"}));
}

TEST(HomeLoadTest, AFirstLoadIsReportedOnce) {
    HomeHarness h(
        R"({"chat": {"agent": false}, "methods": {"executions.snapshot": [{"hold": true}]}})");
    auto& model = *h.model;
    auto loading = watch(model.load());
    EXPECT_TRUE(model.isLoading());
    // A second load while the first runs returns at once.
    EXPECT_TRUE(await(model.load()).done);
    ASSERT_TRUE(h.chat.waitFor("executions.snapshot", 1));
    h.chat.clock.advance(0.25);
    h.chat.release(R"({"result": {"executions": []}})");
    ASSERT_TRUE(spinUntil([&] { return loading->done; }));
    EXPECT_FALSE(model.isLoading());
    const auto loaded = h.chat.recorded("home_loaded");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_DOUBLE_EQ(loaded[0].at("durationMs").as_double(), 250.0);
    EXPECT_EQ(h.chat.received("executions.snapshot"), 1u);
    EXPECT_EQ(h.chat.received("chat.snapshot"), 1u);
    EXPECT_EQ(h.chat.received("suggestions.snapshot"), 1u);
    EXPECT_TRUE(h.feed->hasSnapshot());
    // Once every snapshot is there a load asks for none again.
    await(model.load());
    EXPECT_EQ(h.chat.received("suggestions.snapshot"), 1u);
}

// When every load failed nothing was loaded, and the Home says so instead of "finished".
TEST(HomeLoadTest, EveryLoadFailingIsReportedAsAFailure) {
    HomeHarness h(R"({"chat": {"agent": false}, "methods": {
        "chat.snapshot": [{"respond": {"ok": false, "error": "Down."}}],
        "suggestions.snapshot": [{"respond": {"ok": false, "error": "Down."}}],
        "executions.snapshot": [{"respond": {"ok": false, "error": "Down."}}]}})");
    auto& model = *h.model;
    await(model.load());
    EXPECT_EQ(h.chat.received("suggestions.snapshot"), 1u);
    EXPECT_EQ(h.feed->errorMessage(), "Down.");
    EXPECT_FALSE(model.isLoading());
    EXPECT_TRUE(h.chat.recorded("home_loaded").empty());
    EXPECT_EQ(h.chat.recorded("home_load_failed").size(), 1u);
}

TEST(HomeLoadTest, AResetDuringALoadReportsNothing) {
    HomeHarness h(
        R"({"chat": {"agent": false}, "methods": {"executions.snapshot": [{"hold": true}]}})");
    auto& model = *h.model;
    auto loading = watch(model.load());
    ASSERT_TRUE(h.chat.waitFor("executions.snapshot", 1));
    model.reset();
    EXPECT_FALSE(model.isLoading());
    h.chat.release(R"({"result": {"executions": []}})");
    ASSERT_TRUE(spinUntil([&] { return loading->done; }));
    EXPECT_TRUE(h.chat.recorded("home_loaded").empty());
    EXPECT_TRUE(h.chat.recorded("home_load_failed").empty());
}
