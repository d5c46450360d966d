// The knowledge model against the stand-in host's knowledge methods and events, through the
// real link.

#include "Torvane/capture/RoruzModel.h"

#include "tests/Torvane/capture/views/CaptureModelsHarness.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane::capture;
using namespace torvane::capture::testing;

namespace {

constexpr const char* wikiScenario = R"json({"roruz": {
  "tree": [{"name": "People", "path": "people", "children": [
              {"name": "Ada", "path": "people/ada.md"}]},
           {"name": "Empty", "path": "empty", "children": []},
           {"name": "Home", "path": "home.md"}],
  "pages": {"home.md": {"markdown": "# Home\n\nSee ![chart](https://example.invalid/c.png)",
                        "path": "home.md", "title": "Home"}}}})json";

std::vector<std::string> names(const RoruzModel& model) {
    std::vector<std::string> out;
    for (const auto& node : model.snapshot()->tree) {
        out.push_back(node.name);
    }
    return out;
}

} // namespace

TEST(RoruzModelTest, LoadsTheTreeReadsPagesAndRunsTheJobNow) {
    ModelsHarness h(wikiScenario);
    auto& model = *h.roruz;
    await(model.load());
    ASSERT_TRUE(model.snapshot());
    EXPECT_EQ(names(model), (std::vector<std::string>{"People", "Empty", "Home"}));
    EXPECT_FALSE(model.isLoading());

    // Folders open in the host's order; pages are never folders.
    const auto closed = RoruzModel::visibleRows(model.treeValue(), {});
    ASSERT_EQ(closed.size(), 3);
    const auto open = RoruzModel::visibleRows(model.treeValue(), {"people", "empty"});
    ASSERT_EQ(open.size(), 4);
    EXPECT_EQ(open[1].toMap()["path"], "people/ada.md");
    EXPECT_EQ(open[1].toMap()["depth"], 1);
    EXPECT_TRUE(open[2].toMap()["folder"].toBool()) << "an empty folder is still a folder";

    await(model.select("home.md"));
    ASSERT_TRUE(model.page());
    EXPECT_EQ(model.page()->title, "Home");
    EXPECT_TRUE(model.pageHtml().contains("<h1>Home</h1>"));
    EXPECT_FALSE(model.pageHtml().contains("example.invalid")) << "no remote image";

    // A page the host does not have clears the page.
    await(model.select("people/ada.md"));
    EXPECT_FALSE(model.page());
    EXPECT_FALSE(model.errorMessage());

    await(model.update());
    EXPECT_EQ(h.received("roruz.runNow"), 1u);
    EXPECT_TRUE(model.snapshot());
}

TEST(RoruzModelTest, AnEqualEventChangesNothingAndAnAnswerOverwritesAnEarlierEvent) {
    ModelsHarness h(R"({"methods": {"roruz.snapshot": [{"hold": true}]}})");
    auto& model = *h.roruz;
    auto loading = watch(model.load());
    ASSERT_TRUE(h.waitFor("roruz.snapshot", 1));
    h.push(R"({"type": "roruz.updated", "snapshot": {"status": {"backend": "codex",
        "pageCount": 1, "running": true}, "tree": [{"name": "A", "path": "a.md"}]}})");
    EXPECT_TRUE(model.running());
    h.release(R"({"result": {"status": {"backend": "codex", "pageCount": 0, "running": false},
        "tree": []}})");
    ASSERT_TRUE(spinUntil([&] { return loading->done; }));
    EXPECT_FALSE(model.running()) << "the answer came last";

    QSignalSpy changes(&model, &RoruzModel::snapshotChanged);
    h.push(R"({"type": "roruz.updated", "snapshot": {"status": {"backend": "codex",
        "pageCount": 0, "running": false}, "tree": []}})");
    EXPECT_EQ(changes.count(), 0);
}

TEST(RoruzModelTest, FailuresKeepTheLastGoodValuesAndNullAnswersClearThem) {
    ModelsHarness h(std::string(wikiScenario).insert(1, R"("methods": {
        "roruz.runNow": [{"respond": {"ok": false, "error": "The wiki is busy."}}]},)"));
    auto& model = *h.roruz;
    await(model.load());
    await(model.select("home.md"));
    await(model.update());
    EXPECT_EQ(model.errorMessage(), "The wiki is busy.");
    EXPECT_TRUE(model.snapshot());
    EXPECT_FALSE(model.isLoading());
    // A page fetch clears the error when it starts and leaves isLoading alone.
    await(model.select("home.md"));
    EXPECT_FALSE(model.errorMessage());

    ModelsHarness down(R"({"methods": {"roruz.getPage": [{"respond": {"ok": false,
        "error": "No such page."}}], "roruz.snapshot": [{"respond": {}}]}})");
    await(down.roruz->load());
    EXPECT_FALSE(down.roruz->snapshot()) << "a null answer is no snapshot";
    EXPECT_FALSE(down.roruz->errorMessage());
    await(down.roruz->select("x"));
    EXPECT_EQ(down.roruz->errorMessage(), "No such page.");
}

TEST(RoruzModelTest, RepliesThatArriveAfterResetBringNothingBack) {
    ModelsHarness h(R"({"methods": {"roruz.snapshot": [{"hold": true}],
        "roruz.getPage": [{"hold": true}]}})");
    auto& model = *h.roruz;
    auto loading = watch(model.load());
    auto reading = watch(model.select("home.md"));
    ASSERT_TRUE(h.waitFor("roruz.snapshot", 1));
    ASSERT_TRUE(h.waitFor("roruz.getPage", 1));
    model.reset(); // sign-out
    EXPECT_FALSE(model.isLoading());
    h.release(R"({"result": {"status": {"backend": "codex", "pageCount": 1, "running": false},
        "tree": [{"name": "Secret", "path": "secret.md"}],
        "markdown": "previous user's page", "path": "home.md", "title": "Home"}})");
    ASSERT_TRUE(spinUntil([&] { return loading->done && reading->done; }));
    EXPECT_FALSE(model.snapshot());
    EXPECT_FALSE(model.page());
    EXPECT_FALSE(model.isLoading());

    auto failing = watch(model.load());
    ASSERT_TRUE(h.waitFor("roruz.snapshot", 2));
    model.reset();
    h.release(R"({"error": "Signed out."})");
    ASSERT_TRUE(spinUntil([&] { return failing->done; }));
    EXPECT_FALSE(model.errorMessage());
}
