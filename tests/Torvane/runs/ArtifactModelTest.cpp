// The artifact model against the stand-in host's chats and artifact paths, through the real
// link: which entries become revisions, what is selected and shown, builds that succeed or
// fail, a late reply for a revision no longer selected, time-outs and the analytics properties.

#include "Torvane/runs/ArtifactModel.h"

#include "tests/Torvane/runs/RunsHarness.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane::runs;
using namespace torvane::runs::testing;
using torvane::contracts::Execution;

// Named, not anonymous: the tests build as one unit.
namespace artifact_model_test {

constexpr const char* timedOut = "The local runtime did not respond in time.";

// A run entry of a chat's timeline.
std::string runEntry(int revision, const std::string& status, const std::string& kind,
                     const std::string& extra = "") {
    return R"({"kind":"execution","revision":)" + std::to_string(revision) + R"(,"status":")" +
           status + R"(","resultKind":")" + kind + R"(","executionId":"x)" +
           std::to_string(revision) + "\"" + extra + "}";
}

// A chat "c1" with the given entries.
std::string chat(const std::vector<std::string>& entries) {
    std::string list;
    for (const auto& e : entries) {
        list += (list.empty() ? "" : ",") + e;
    }
    return R"({"createdAt":"2026-12-01T10:00:00Z","engagements":[],"entries":[)" + list +
           R"(],"id":"c1","isUnread":false,"messages":[],"textedAt":[],"title":"Trip",)"
           R"("updatedAt":"2026-12-01T10:00:00Z"})";
}

// A scenario with chat "c1" and artifact files for its revisions (revision -> path and delay).
std::string scenario(const std::string& chatJSON,
                     const std::vector<std::tuple<int, std::string, int>>& files,
                     const std::string& more = "") {
    std::string artifacts;
    for (const auto& [revision, path, delay] : files) {
        artifacts += (artifacts.empty() ? "" : ",") + ("\"" + std::to_string(revision) + "\"") +
                     R"(:{"path":")" + path + R"(","delayMs":)" + std::to_string(delay) + "}";
    }
    return R"({"chat":{"agent":false,"chats":[)" + chatJSON +
           R"(]},"runs":{"stepMs":0,"artifacts":{"c1":{)" + artifacts + "}}}" + more + "}";
}

Execution run(std::int64_t revision, const std::string& status = "succeeded",
              const std::string& updatedAt = "2026-12-01T10:00:00Z") {
    auto json = execution("c1", "e1", status);
    json.replace(json.find("\"revision\":1"), 12, "\"revision\":" + std::to_string(revision));
    json.replace(json.find("2026-12-01T10:00:00Z\"}"), 20, updatedAt);
    return torvane::contracts::decode<Execution>(boost::json::parse(json));
}

std::string runJSON(std::int64_t revision, const std::string& status, const std::string& updatedAt,
                    const std::string& extra = "") {
    auto json = execution("c1", "e" + std::to_string(revision), status);
    json.replace(json.find("\"revision\":1"), 12, "\"revision\":" + std::to_string(revision));
    json.replace(json.find("2026-12-01T10:00:00Z\"}"), 22, updatedAt + "\"" + extra + "}");
    return json;
}

QUrl file(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

std::vector<std::int64_t> numbers(const ArtifactModel& model) {
    std::vector<std::int64_t> out;
    for (const auto& r : model.revisions()) {
        out.push_back(r.revision.value_or(-1));
    }
    return out;
}

struct Window {
    RunsHarness& h;
    std::unique_ptr<ArtifactModel> model;
    Window(RunsHarness& harness, Execution opened)
        : h(harness)
        , model(std::make_unique<ArtifactModel>(*h.client, h.analytics, std::move(opened))) {
        h.artifacts.push_back(model.get());
    }
    void load() { EXPECT_FALSE(await(model->load()).error); }
    void select(std::int64_t revision) { EXPECT_FALSE(await(model->select(revision)).error); }
};

const std::string fourKinds = chat({
    R"({"kind":"message","message":"hello"})",
    runEntry(1, "succeeded", "artifact"),
    runEntry(2, "failed", "artifact"),
    runEntry(3, "succeeded", "app_file"),
    runEntry(4, "succeeded", "text", R"(,"text":"Plain words")"),
    runEntry(5, "succeeded", "url"),
    runEntry(6, "succeeded", "text"),
    runEntry(7, "succeeded", "artifact"),
});

} // namespace artifact_model_test

using namespace artifact_model_test;

TEST(ArtifactModelTest, OnlySucceededArtifactAndTextRunsBecomeRevisionsAndEachKindShows) {
    RunsHarness h(scenario(fourKinds, {{1, "/tmp/site/./one/../index.html", 0},
                                       {6, "/tmp/six.html", 0},
                                       {7, "/tmp/seven.html", 0}}));
    Window w(h, run(1));
    EXPECT_EQ(w.model->title(), "Book a table");
    EXPECT_EQ(w.model->selectedRevision(), 1);
    EXPECT_TRUE(w.model->isLoading()); // nothing asked yet

    w.load();
    EXPECT_EQ(numbers(*w.model), (std::vector<std::int64_t>{1, 4, 6, 7}));
    EXPECT_EQ(w.model->selectedRevision(), 1); // the opened run's revision is listed
    EXPECT_EQ(w.model->fileURL(), file("/tmp/site/index.html")); // dot segments removed
    EXPECT_FALSE(w.model->isLoading());
    EXPECT_EQ(w.model->revisionNumbers(), (QVariantList{1, 4, 6, 7}));

    // A text revision shows its text and no file.
    QSignalSpy files(w.model.get(), &ArtifactModel::fileURLChanged);
    w.select(4);
    EXPECT_EQ(w.model->textResult(), "Plain words");
    EXPECT_FALSE(w.model->fileURL());
    EXPECT_EQ(files.count(), 1);

    // A text revision without its text asks for a path.
    w.select(6);
    EXPECT_FALSE(w.model->textResult());
    EXPECT_EQ(w.model->fileURL(), file("/tmp/six.html"));

    // A number that is not a revision changes nothing.
    QSignalSpy selections(w.model.get(), &ArtifactModel::selectedRevisionChanged);
    w.select(2);
    w.select(99);
    EXPECT_EQ(w.model->selectedRevision(), 6);
    EXPECT_EQ(selections.count(), 0);
    EXPECT_EQ(h.received("executions.artifactPath"), 2u);

    // A second load with revisions listed only reloads the content.
    w.load();
    EXPECT_EQ(h.received("chat.get"), 1u);
    EXPECT_EQ(h.received("executions.artifactPath"), 3u);
}

TEST(ArtifactModelTest, AWindowOnAnUnlistedRevisionShowsTheNewestAndAMissingChatShowsNothing) {
    {
        RunsHarness h(scenario(fourKinds, {{7, "/tmp/seven.html", 0}}));
        Window w(h, run(12));
        w.load();
        EXPECT_EQ(w.model->selectedRevision(), 7);
        EXPECT_EQ(w.model->fileURL(), file("/tmp/seven.html"));
    }
    {
        RunsHarness h(R"({"chat":{"agent":false}})");
        Window w(h, run(1));
        w.load();
        EXPECT_TRUE(w.model->revisions().empty());
        EXPECT_FALSE(w.model->selectedRevision());
        EXPECT_FALSE(w.model->fileURL());
        EXPECT_FALSE(w.model->isLoading()); // the view shows that there is no artifact
        EXPECT_FALSE(w.model->errorMessage());
        EXPECT_EQ(h.received("executions.artifactPath"), 0u);
    }
}

TEST(ArtifactModelTest, ALatePathForARevisionNoLongerSelectedIsDropped) {
    // Revision 1's path takes a while; the user picks revision 2 meanwhile.
    RunsHarness h(
        scenario(chat({runEntry(1, "succeeded", "artifact"), runEntry(2, "succeeded", "artifact")}),
                 {{1, "/tmp/one.html", 400}, {2, "/tmp/two.html", 0}}));
    Window w(h, run(1));
    QSignalSpy revisions(w.model.get(), &ArtifactModel::revisionsChanged);
    auto first = watch(w.model->load());
    ASSERT_TRUE(spinUntil([&] { return revisions.count() == 1; }));
    ASSERT_TRUE(h.waitFor("executions.artifactPath", 1));
    w.select(2);
    EXPECT_EQ(w.model->fileURL(), file("/tmp/two.html"));

    ASSERT_TRUE(spinUntil([&] { return first->done; }));
    EXPECT_EQ(w.model->selectedRevision(), 2);
    EXPECT_EQ(w.model->fileURL(), file("/tmp/two.html"));
    EXPECT_FALSE(w.model->errorMessage());
}

TEST(ArtifactModelTest, CallsThatGetNoAnswerEndWithTheTimeOutText) {
    // The chat listing, then the path, are never answered.
    RunsHarness h(scenario(chat({runEntry(1, "succeeded", "artifact")}), {{1, "/tmp/one.html", 0}},
                           R"(,"sequence":{"chat.get":[[{"hold":true}]],
                                           "executions.artifactPath":[[{"hold":true}]]})"));
    Window w(h, run(1));
    auto listing = watch(w.model->load());
    ASSERT_TRUE(h.waitFor("chat.get", 1));
    h.advanceLink(30);
    ASSERT_TRUE(spinUntil([&] { return listing->done; }));
    EXPECT_EQ(w.model->errorMessage(), artifact_model_test::timedOut);
    EXPECT_FALSE(w.model->isLoading());

    auto path = watch(w.model->load());
    ASSERT_TRUE(h.waitFor("executions.artifactPath", 1));
    EXPECT_TRUE(w.model->isLoading() || w.model->errorMessage()); // the old message stays
    h.advanceLink(30);
    ASSERT_TRUE(spinUntil([&] { return path->done; }));
    EXPECT_EQ(w.model->errorMessage(), artifact_model_test::timedOut);
    EXPECT_FALSE(w.model->fileURL());

    // The next answer clears the message.
    w.load();
    EXPECT_EQ(w.model->fileURL(), file("/tmp/one.html"));
    EXPECT_FALSE(w.model->errorMessage());
}

TEST(ArtifactModelTest, BuildsMoveTheSelectionUntilTheUserPicksAndFailuresKeepThePage) {
    // The host lists two revisions first, three afterwards; revision 1 has no file.
    const auto two =
        chat({runEntry(1, "succeeded", "artifact"), runEntry(2, "succeeded", "artifact")});
    const auto three =
        chat({runEntry(1, "succeeded", "artifact"), runEntry(2, "succeeded", "artifact"),
              runEntry(3, "succeeded", "artifact")});
    RunsHarness h(scenario(three, {{2, "/tmp/two.html", 0}, {3, "/tmp/three.html", 0}},
                           R"(,"sequence":{"chat.get":[[{"respond":{"result":)" + two + "}}]]}"));
    Window w(h, run(2));
    w.load();
    ASSERT_EQ(numbers(*w.model), (std::vector<std::int64_t>{1, 2}));
    ASSERT_EQ(w.model->fileURL(), file("/tmp/two.html"));

    // A build runs: the page stays; its failure shows beside it.
    h.push(executionsEvent({runJSON(3, "running", "2026-12-01T10:01:00Z")}));
    EXPECT_TRUE(w.model->isBuilding());
    EXPECT_EQ(w.model->fileURL(), file("/tmp/two.html"));
    h.push(executionsEvent({runJSON(3, "failed", "2026-12-01T10:02:00Z")}));
    EXPECT_FALSE(w.model->isBuilding());
    EXPECT_EQ(w.model->errorMessage(), ArtifactModel::buildFailedText);
    EXPECT_EQ(w.model->fileURL(), file("/tmp/two.html"));
    h.push(executionsEvent(
        {runJSON(3, "cancelled", "2026-12-01T10:03:00Z", R"(,"error":"Stopped by you.")")}));
    EXPECT_EQ(w.model->errorMessage(), "Stopped by you.");

    // The same run again, even with another status: nothing changes.
    h.push(executionsEvent({runJSON(3, "running", "2026-12-01T10:03:00Z")}));
    EXPECT_FALSE(w.model->isBuilding());

    // A successful build, while the user has picked nothing, selects the newest revision; of
    // two runs of the chat in one snapshot the first counts.
    h.push(executionsEvent({runJSON(3, "succeeded", "2026-12-01T10:04:00Z"),
                            runJSON(9, "failed", "2026-12-01T10:05:00Z")}));
    ASSERT_TRUE(spinUntil([&] { return w.model->fileURL() == file("/tmp/three.html"); }));
    EXPECT_EQ(w.model->selectedRevision(), 3);
    EXPECT_FALSE(w.model->errorMessage());
    EXPECT_EQ(w.model->execution()->status, torvane::contracts::ExecutionStatus::succeeded);

    // While a build runs, a path that fails shows no message: the view shows the build.
    h.push(executionsEvent({runJSON(4, "running", "2026-12-01T10:06:00Z")}));
    w.select(1);
    EXPECT_FALSE(w.model->fileURL());
    EXPECT_FALSE(w.model->errorMessage());
    EXPECT_FALSE(w.model->isLoading());

    // After the user's pick a successful build lists revisions and keeps the selection.
    const auto listings = h.received("chat.get");
    h.push(executionsEvent({runJSON(4, "succeeded", "2026-12-01T10:07:00Z")}));
    ASSERT_TRUE(h.waitFor("chat.get", listings + 1));
    ASSERT_TRUE(spinUntil([&] { return w.model->errorMessage().has_value(); }));
    EXPECT_EQ(w.model->selectedRevision(), 1);
    EXPECT_EQ(w.model->errorMessage(), "No artifact with this revision.");
}

TEST(ArtifactModelTest, TheAnalyticsPropertiesNameTheRevisionAndItsRun) {
    RunsHarness h(scenario(
        chat(
            {runEntry(1, "succeeded", "artifact"),
             R"({"kind":"execution","status":"succeeded","resultKind":"text","text":"t","executionId":"bare"})",
             runEntry(2, "succeeded", "artifact")}),
        {{1, "/tmp/one.html", 0}}));
    Window w(h, run(1));
    w.load();
    struct Row {
        std::optional<std::int64_t> revision;
        std::string expected;
    };
    for (const auto& row : std::vector<Row>{
             {1, R"({"chatId":"c1","revision":1,"attemptId":"x1"})"},
             {2, R"({"chatId":"c1","revision":2,"attemptId":"x2"})"},
             {8, R"({"chatId":"c1","revision":8})"},
             {std::nullopt, R"({"chatId":"c1","attemptId":"bare"})"},
         }) {
        EXPECT_EQ(boost::json::serialize(w.model->analyticsProperties(row.revision)), row.expected);
    }
}
