// The generation triggers against the stand-in host: the morning brief and its status line, a
// pass of generation, the slow pass and clearing, and the thin calls of the versions pane.

#include "Torvane/messages/TimeText.h"
#include "tests/Torvane/suggestions/SuggestionsHarness.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::suggestions;
using namespace torvane::suggestions::testing;

namespace {

TEST(SuggestionsGenerationTest, TheMorningBriefStartsOnceAndSaysWhenOrWhyNot) {
    SuggestionsHarness h(R"({"methods": {"suggestions.startMorningBrief": [{"hold": true}]}})");
    auto& feed = *h.feed;
    auto first = watch(feed.startMorningBrief());
    auto second = watch(feed.startMorningBrief());
    EXPECT_TRUE(second->done) << "a second press while the first is out returns at once";
    EXPECT_TRUE(feed.isStartingMorningBrief());
    ASSERT_TRUE(h.waitFor("suggestions.startMorningBrief", 1));
    h.release(R"({"result": )" + feedOf({suggestion("brief", "2026-03-01T10:00:00Z", "record")}) +
              "}");
    ASSERT_TRUE(spinUntil([&] { return first->done; }));
    EXPECT_EQ(h.received("suggestions.startMorningBrief"), 1u);
    EXPECT_FALSE(feed.isStartingMorningBrief());
    ASSERT_NE(feed.suggestion("brief"), nullptr) << "the answer replaces the feed";
    const auto at = QDateTime::fromSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::seconds>(h.clock.now().time_since_epoch()).count());
    EXPECT_EQ(feed.morningBriefStatus(),
              "Today\u2019s brief started at " + messages::timeOfDayText(at.time()).toStdString() +
                  ". Its run takes a few minutes, then it comes to the cursor. If it fails, a "
                  "note says why.");

    // A failure says why in the status line only.
    SuggestionsHarness failing(
        R"({"suggestions": {"refuse": {"suggestions.startMorningBrief": "No calendar yet."}}})");
    await(failing.feed->startMorningBrief());
    EXPECT_EQ(failing.feed->morningBriefStatus(), "Couldn\u2019t start the day: No calendar yet.");
    EXPECT_FALSE(failing.feed->errorMessage());
}

TEST(SuggestionsGenerationTest, GenerationReplacesTheFeedButOnlyALoadTakesThePrefill) {
    SuggestionsHarness h;
    auto& feed = *h.feed;
    await(feed.generate());
    ASSERT_TRUE(feed.hasSnapshot());
    EXPECT_EQ(feed.list()->size(), 1u);
    EXPECT_TRUE(feed.snapshot()->latestPrefill) << "the answer carries a prefill";
    EXPECT_FALSE(feed.latestPrefill()) << "only a load takes it";
    await(feed.load());
    EXPECT_EQ(feed.latestPrefill(), feed.snapshot()->latestPrefill);
    await(feed.generate());
    EXPECT_NE(feed.latestPrefill(), feed.snapshot()->latestPrefill);

    // The slow pass: a second press while one is out sends nothing.
    auto slow = watch(feed.generateSlow());
    auto again = watch(feed.generateSlow());
    EXPECT_TRUE(again->done);
    ASSERT_TRUE(spinUntil([&] { return slow->done; }));
    EXPECT_EQ(h.received("suggestions.generateSlow"), 1u);
    ASSERT_TRUE(feed.snapshot()->slow);
    EXPECT_TRUE(feed.snapshot()->slow->lastRunAt);

    await(feed.clear());
    EXPECT_TRUE(feed.list()->empty());
    EXPECT_FALSE(feed.errorMessage());

    // A failure keeps the feed and says why.
    SuggestionsHarness failing(
        R"({"suggestions": {"refuse": {"suggestions.generate": "The model is busy."}}})");
    await(failing.feed->load());
    await(failing.feed->generate());
    EXPECT_TRUE(failing.feed->hasSnapshot());
    EXPECT_EQ(failing.feed->errorMessage(), "The model is busy.");
    EXPECT_FALSE(failing.feed->isLoading());
}

TEST(SuggestionsGenerationTest, TheVersionCallsSendThePanesValuesAndHandBackTheAnswer) {
    SuggestionsHarness h(R"({"methods": {"versions.delete": [{"respond": {"ok": false,
        "error": "No such version."}}]}})");
    auto& feed = *h.feed;
    runtime::VersionSaveParameters::Draft draft;
    draft.description = "Test";
    draft.roruz = {{"planner", {{"depth", "3"}}}};
    struct Case {
        const char* method;
        std::function<identity::AppTask<void>()> call;
        std::string params;
    };
    const auto status =
        [](identity::AppTask<settings::versions::VersionsStatus> t) -> identity::AppTask<void> {
        co_await t;
    };
    const std::vector<Case> cases = {
        {"versions.status", [&] { return status(feed.versions()); }, "null"},
        {"versions.resync", [&] { return status(feed.resyncVersion()); }, "null"},
        {"versions.check",
         [&]() -> identity::AppTask<void> {
             auto checked = feed.checkVersion(draft, "next");
             const auto problems = co_await checked;
             EXPECT_TRUE(problems.empty());
         },
         R"({"name":"next","version":{"description":"Test","roruz":{"planner":{"depth":"3"}},)"
         R"("suggestions":{},"meetings":{},"flags":{}}})"},
        {"versions.save", [&] { return status(feed.saveVersion("next", draft)); },
         R"({"name":"next","version":{"description":"Test","roruz":{"planner":{"depth":"3"}},)"
         R"("suggestions":{},"meetings":{},"flags":{}}})"},
        {"versions.saveState", [&] { return status(feed.saveState("morning")); },
         R"({"name":"morning"})"},
        {"versions.deleteState", [&] { return status(feed.deleteState("morning")); },
         R"({"name":"morning"})"},
        {"versions.choose", [&] { return status(feed.chooseVersion(std::nullopt, std::nullopt)); },
         "{}"},
        {"versions.choose",
         [&] { return status(feed.chooseVersion("next", std::vector<std::string>{"run-1"})); },
         R"({"version":"next","stopWork":["run-1"]})"},
    };
    std::map<std::string, std::size_t> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        const auto done = await(c.call());
        EXPECT_FALSE(done.error) << done.errorText();
        const auto sent = h.sent(c.method);
        ASSERT_GT(sent.size(), seen[c.method]);
        EXPECT_EQ(sent[seen[c.method]++], c.params);
    }
    // A failure reaches the pane unchanged, and the feed keeps nothing of it.
    const auto failed = await(feed.deleteVersion("old"));
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.errorText(), "No such version.");
    EXPECT_FALSE(feed.errorMessage());
}

} // namespace
