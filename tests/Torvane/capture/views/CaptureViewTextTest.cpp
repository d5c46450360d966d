// What the recording and knowledge views decide: the switch's states and the sheet, the guard,
// the wiki's Markdown and the captions of the knowledge lists.

#include "Torvane/capture/KnowledgeLists.h"
#include "Torvane/capture/RecordingControls.h"
#include "Torvane/capture/RoruzMarkdown.h"
#include "tests/Torvane/capture/views/CaptureModelsHarness.h"

#include <gtest/gtest.h>

using namespace torvane::capture;
using namespace torvane::capture::testing;
namespace contracts = torvane::contracts;
using torvane::runtime::RecorderState;

namespace {

// The permissions a test grants (read at the model's next refresh).
struct Grants {
    explicit Grants(torvane::identity::NativeAnalytics& analytics)
        : state(&checks, analytics) {}
    torvane::platform::permissions::SimulatedPermissionChecks checks;
    torvane::permissions::PermissionsModel state;
};

std::vector<std::string> actions(ModelsHarness& h) {
    std::vector<std::string> out;
    for (const auto& p : h.analytics.pending()) {
        if (p.event == "ui_action") {
            out.push_back(std::string(p.properties.at("controlId").as_string()));
        }
    }
    return out;
}

} // namespace

TEST(RecordingToggleTest, ShowsLoadingThenFollowsTheRecorderAndSwitchesOffByPausing) {
    ModelsHarness h;
    Grants grants{h.analytics};
    RecordingToggleState toggle;
    toggle.setModel(h.recording.get());
    toggle.setPermissions(&grants.state);
    EXPECT_EQ(toggle.status(), "Loading\u2026");
    EXPECT_FALSE(toggle.isOn());
    EXPECT_FALSE(toggle.canToggle());

    toggle.flip(true); // before the state is known: no effect
    EXPECT_EQ(h.received("recorder.start"), 0u);
    await(h.recording->load());
    EXPECT_EQ(toggle.status(), "Off");
    EXPECT_TRUE(toggle.canToggle());
    EXPECT_EQ(toggle.helpText(), "Turn on Torvane");

    toggle.flip(true);
    EXPECT_TRUE(toggle.isOn()) << "the new position shows at once";
    EXPECT_FALSE(toggle.canToggle()) << "and the switch waits for the runtime";
    toggle.flip(false); // a second flip meanwhile is ignored
    ASSERT_TRUE(spinUntil([&] { return !toggle.requested() && !h.recording->isLoading(); }));
    EXPECT_EQ(toggle.status(), "On");
    EXPECT_EQ(h.received("recorder.pause"), 0u);

    toggle.flip(false);
    ASSERT_TRUE(spinUntil([&] { return toggle.canToggle(); }));
    EXPECT_EQ(toggle.status(), "Off");
    EXPECT_TRUE(h.recording->isPaused());
    EXPECT_EQ(h.received("recorder.pause"), 1u);
    EXPECT_EQ(h.received("recorder.stop"), 0u) << "switching off never stops the recorder";

    // The action carries the position switched to.
    std::vector<bool> enabled;
    for (const auto& p : h.analytics.pending()) {
        if (p.event == "ui_action") {
            enabled.push_back(p.properties.at("enabled").as_bool());
        }
    }
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, false, false}));
}

TEST(RecordingToggleTest, AMissingPermissionOpensTheSheetAndARefusalShowsTheError) {
    ModelsHarness h(R"({"methods": {"recorder.start":
        [{"respond": {"ok": false, "error": "The recorder cannot start now."}}]}})");
    Grants grants{h.analytics};
    grants.checks.setScreenCapture(false);
    RecordingToggleState toggle;
    toggle.setModel(h.recording.get());
    toggle.setPermissions(&grants.state);
    await(h.recording->load());

    toggle.flip(true);
    EXPECT_TRUE(toggle.showsPermissions());
    EXPECT_FALSE(toggle.isOn());
    EXPECT_EQ(h.received("recorder.start"), 0u);

    // Granted while the sheet is open; its "Turn On Recording" switches on again.
    grants.checks.setScreenCapture(true);
    toggle.turnOnRecording();
    EXPECT_FALSE(toggle.showsPermissions());
    ASSERT_TRUE(spinUntil([&] { return h.recording->errorMessage().has_value(); }));
    ASSERT_TRUE(spinUntil([&] { return toggle.canToggle(); }));
    EXPECT_FALSE(toggle.isOn()) << "back to the previous position";
    EXPECT_EQ(toggle.helpText(), "The recorder cannot start now.");
    EXPECT_EQ(actions(h), (std::vector<std::string>{"RecordingToggle.toggle_recording",
                                                    "RecordingToggle.turn_on_recording"}));
}

TEST(RecordingPermissionGuardTest, PausesARecordingRecorderAndAsksWheneverAPermissionGoes) {
    ModelsHarness h(R"({"recorder": {"state": "recording"}})");
    Grants grants{h.analytics};
    await(h.recording->load());
    PermissionGuardState guard;
    guard.setModel(h.recording.get());
    guard.setPermissions(&grants.state);
    guard.componentComplete(); // shown with both permissions: nothing happens
    EXPECT_FALSE(guard.showsPermissions());

    grants.checks.setAccessibility(false);
    guard.appActivated(); // back from the desktop's settings
    EXPECT_TRUE(guard.showsPermissions());
    ASSERT_TRUE(h.waitFor("recorder.pause", 1));
    ASSERT_TRUE(spinUntil([&] { return h.recording->isPaused() && !h.recording->isLoading(); }));

    guard.notNow();
    EXPECT_FALSE(guard.showsPermissions());
    // Granted again: the recorder stays paused until "Turn On Recording".
    grants.checks.setAccessibility(true);
    guard.appActivated();
    EXPECT_FALSE(guard.showsPermissions());
    EXPECT_EQ(h.received("recorder.start"), 0u);

    // Gone again: the sheet returns; its button starts the recorder.
    grants.checks.setScreenCapture(false);
    guard.appActivated();
    EXPECT_TRUE(guard.showsPermissions());
    grants.checks.setScreenCapture(true);
    guard.turnOnRecording();
    ASSERT_TRUE(h.waitFor("recorder.start", 1));
    EXPECT_EQ(h.received("recorder.pause"), 1u) << "a paused recorder is not paused again";
}

TEST(PausedBannerTest, ResumeStartsWithPermissionsAndOtherwiseOpensTheSheet) {
    ModelsHarness h;
    Grants grants{h.analytics};
    grants.checks.setAccessibility(false);
    PausedBannerState banner;
    banner.setModel(h.recording.get());
    banner.setPermissions(&grants.state);
    await(h.recording->load());
    banner.pressResume();
    EXPECT_TRUE(banner.showsPermissions());
    grants.checks.setAccessibility(true);
    banner.turnOnRecording(); // runs the same resume again
    ASSERT_TRUE(spinUntil([&] { return !h.recording->isPaused(); }));
    EXPECT_EQ(h.received("recorder.start"), 1u);
}

TEST(RoruzMarkdownTest, RendersTheDialectAndLoadsOrRunsNothingThePageNames) {
    const auto html =
        renderMarkdown("# Title\n\n**bold** ~~gone~~ ![logo](https://example.invalid/logo.png) "
                       "[site](https://example.invalid/) <https://example.invalid/auto> "
                       "<img src=\"https://example.invalid/x.png\"> <script>alert(1)</script>\n\n"
                       "| a | b |\n|---|---|\n| 1 | 2 |\n\n- [x] done\n");
    EXPECT_TRUE(html.contains("<h1>Title</h1>"));
    EXPECT_TRUE(html.contains("<strong>bold</strong>"));
    EXPECT_TRUE(html.contains("<del>gone</del>"));
    EXPECT_TRUE(html.contains("<table>"));
    EXPECT_TRUE(html.contains("logo")) << "an image keeps its alternative text";
    EXPECT_TRUE(html.contains("site")) << "a link keeps its text";
    for (const char* banned : {"<img", "<a ", "href", "src=", "<script"}) {
        EXPECT_FALSE(html.contains(banned)) << banned << " in " << html.toStdString();
    }
}

TEST(KnowledgeListsTest, CaptionsNameTheMakerTheRefsAndTheTime) {
    struct Row {
        std::optional<std::string> by, editedBy;
        const char* expected;
    };
    for (const auto& row : std::vector<Row>{{std::nullopt, std::nullopt, "by fast"},
                                            {"slow", std::nullopt, "by slow"},
                                            {"slow", "slow", "by slow"},
                                            {"slow", "user", "by slow, changed by user"}}) {
        contracts::FastStateEntry entry;
        entry.by = row.by;
        entry.editedBy = row.editedBy;
        EXPECT_EQ(madeBy(entry), row.expected);
    }
    contracts::FastStateEntry entry;
    entry.id = "n1";
    entry.kind = contracts::FastStateKind::goal;
    entry.confidence = contracts::FastStateConfidence::likely;
    entry.updatedAt = "yesterday";
    EXPECT_EQ(scratchpadCaption(entry),
              "n1 \u00b7 goal \u00b7 likely \u00b7 yesterday \u00b7 by fast");
    entry.refs = {"a", "b"};
    EXPECT_EQ(scratchpadCaption(entry).split(" \u00b7 ").size(), 6);
    EXPECT_TRUE(scratchpadCaption(entry).endsWith(" \u00b7 a, b"));
    entry.updatedAt = "2026-12-17T09:30:00.250Z";
    EXPECT_FALSE(scratchpadCaption(entry).contains("2026-12-17T")) << "a read time is formatted";
}

TEST(KnowledgeListsTest, ListsHiddenSuggestionsAndShownOffersOnly) {
    KnowledgeLists lists;
    EXPECT_EQ(lists.scratchpadNotes(QVariant()).value("header"), "Scratchpad notes (0)");
    EXPECT_EQ(lists.scratchpadNotes(QVariant()).value("empty"),
              "Nothing carried between passes yet.");
    EXPECT_EQ(lists.suggestionList(QVariant()).value("empty"), "No suggestions in play.");

    const auto suggestion = [](const char* id, const char* kind, const char* phase) {
        return QVariantMap{
            {"id", id},
            {"title", QString("T ") + id},
            {"createdAt", "then"},
            {"message", ""},
            {"operationPoint", "gmail"},
            {"shortLabel", ""},
            {"updatedAt", "then"},
            {"state", QVariantMap{{"canRun", false}, {"kind", kind}, {"phase", phase}}}};
    };
    const QVariantMap snapshot{
        {"suggestions",
         QVariantList{suggestion("1", "offer", "shown"), suggestion("2", "note", "hidden"),
                      suggestion("3", "note", "shown"), suggestion("4", "result", "shown"),
                      suggestion("5", "offer", "accepted")}}};
    const auto list = lists.suggestionList(snapshot);
    EXPECT_EQ(list.value("header"), "Suggestion list (2)");
    EXPECT_EQ(list.value("empty"), "");
    const auto rows = list.value("rows").toList();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap()["text"], "T 1");
    EXPECT_EQ(rows[1].toMap()["caption"], "note \u00b7 hidden \u00b7 created then");
    EXPECT_EQ(lists.scratchpadNotes(snapshot).value("header"), "Scratchpad notes (0)")
        << "no fastState reads as an empty list";
}
