#include "KinestoKit/snapshot/SnapshotDiffEmitter.h"
#include "tests/packages/KinestoKit/BuilderSupport.h"

#include <gtest/gtest.h>

using namespace kinesto;
using kinesto::testing::World;

namespace {

struct Session {
    // `padding` menu items make the outline long enough for diffs to pay.
    explicit Session(int padding = 40) {
        for (int i = 0; i < padding; ++i) {
            world.change(("{\"op\":\"insert\",\"parent\":\"menubar\",\"element\":{\"role\":"
                          "\"AXMenuBarItem\",\"title\":\"Menu item number " +
                          std::to_string(i) + "\"}}")
                             .c_str());
        }
    }
    World world;
    int counter = 0;
    SnapshotDiffEmitter emitter{[this] { return "ID-" + std::to_string(++counter); }};
    std::optional<AppSnapshot> last;
    int nextID = 0;

    std::string read(bool disableDiff = false, std::optional<std::string> since = std::nullopt,
                     SnapshotTextLimit limit = SnapshotTextLimit::defaults(),
                     AccessibilityTreeLimits limits = AccessibilityTreeLimits::defaults()) {
        auto s = world.build(SnapshotRecoveryPolicy::readOnly, last ? &*last : nullptr, nextID,
                             limit, limits);
        nextID = s.tree->nextID;
        last = s;
        return emitter.render(s, disableDiff, since);
    }
};

const char* kHeader = "App=com.example.notes (pid 501)\nWindow: \"Groceries\", App: Notes.\n";

std::string body(const std::string& text) {
    EXPECT_EQ(text.rfind(kHeader, 0), 0u) << text;
    auto rest = text.substr(std::string(kHeader).size());
    // Drop the trailing focus or selection paragraph.
    auto cut = rest.find("\n\n");
    return cut == std::string::npos ? rest : rest.substr(0, cut);
}

} // namespace

TEST(SnapshotDiff, FirstReadIsFullThenUnchangedIsEmpty) {
    Session s(0);
    auto first = s.read();
    EXPECT_EQ(body(first), "snapshot_id: ID-1\n"
                           "Full accessibility tree (reset_reason: no_baseline)\n"
                           "0 standard window Groceries, Secondary Actions: Raise\n"
                           "\t1 toolbar\n"
                           "\t\t2 button New\n"
                           "\t\t3 button Share\n"
                           "\t4 text entry area (settable, string) milk\\neggs\n"
                           "\t5 text 2 items\n"
                           "\t6 sheet\n"
                           "\t7 sheet\n"
                           "8 menu bar\n"
                           "\t9 File");
    EXPECT_TRUE(first.ends_with("\n\nSelected text: [eggs]"));
    EXPECT_EQ(body(s.read()), "snapshot_id: ID-2\nbase_snapshot_id: ID-1\n"
                              "The following is a diff from the previous accessibility tree\n"
                              "No accessibility tree changes.");
}

TEST(SnapshotDiff, ChangedInsertedAndRemovedElements) {
    Session s;
    s.read();
    s.world.change(R"({"op":"set","element":"count","attribute":"AXValue","value":"3 items"})");
    EXPECT_EQ(body(s.read()), "snapshot_id: ID-2\nbase_snapshot_id: ID-1\n"
                              "The following is a diff from the previous accessibility tree\n"
                              "~ 5 text 3 items [parent: 0; children: ]");
    s.world.change(
        R"({"op":"insert","parent":"toolbar","element":{"role":"AXButton","title":"Delete"}})");
    EXPECT_EQ(body(s.read()), "snapshot_id: ID-3\nbase_snapshot_id: ID-2\n"
                              "The following is a diff from the previous accessibility tree\n"
                              "~ 1 toolbar [parent: 0; children: 2, 3, 50]\n"
                              "+ 50 button Delete [parent: 1; children: ]");
    s.world.change(R"({"op":"remove","element":"toolbar"})");
    EXPECT_EQ(body(s.read()), "snapshot_id: ID-4\nbase_snapshot_id: ID-3\n"
                              "The following is a diff from the previous accessibility tree\n"
                              "~ 0 standard window Groceries, Secondary Actions: Raise [parent: "
                              "root; children: 4, 5, 6, 7]\n"
                              "Removed element IDs: 1, 2, 3, 50");
}

TEST(SnapshotDiff, ResetReasons) {
    {
        Session s;
        s.read();
        EXPECT_NE(s.read(true).find("Full accessibility tree (reset_reason: diff_disabled)"),
                  std::string::npos);
        EXPECT_NE(s.read(false, "ID-1").find("(reset_reason: baseline_mismatch)"),
                  std::string::npos);
        EXPECT_NE(s.read(false, "ID-3").find("base_snapshot_id: ID-3"), std::string::npos);
        EXPECT_NE(s.read(false, std::nullopt, SnapshotTextLimit::max())
                      .find("(reset_reason: options_changed)"),
                  std::string::npos);
    }
    {
        // Another window of the app is a new target.
        Session s;
        s.read();
        auto switched = *s.last;
        switched.targetWindowID = 77;
        EXPECT_NE(s.emitter.render(switched).find("(reset_reason: target_changed)"),
                  std::string::npos);
        auto ambiguous = *switched.tree;
        ambiguous.ambiguousIdentity = true;
        switched.tree = std::make_shared<const AccessibilityTree>(ambiguous);
        EXPECT_NE(s.emitter.render(switched).find("(reset_reason: ambiguous_identity)"),
                  std::string::npos);
        switched.tree.reset();
        EXPECT_NE(s.emitter.render(switched).find("(reset_reason: no_structured_tree)"),
                  std::string::npos);
    }
    {
        // Bundle identifiers that differ only in case share a baseline.
        Session s;
        s.read();
        auto other = *s.last;
        other.app.bundleIdentifier = "COM.Example.Notes";
        EXPECT_NE(s.emitter.render(other).find("base_snapshot_id: ID-1"), std::string::npos);
        EXPECT_EQ(s.emitter.baselines().size(), 1u);
        EXPECT_FALSE(s.emitter.baselines().begin()->second.snapshot.screenshotPNGData);
    }
}

TEST(SnapshotDiff, TooLargeDiffsTruncationRootsAndClearedSelection) {
    {
        Session s(0);
        s.read();
        for (const char* id : {"new", "share", "body", "count"}) {
            s.world.change((std::string(R"({"op":"set","element":")") + id +
                            R"(","attribute":"AXHelp","value":"changed help text"})")
                               .c_str());
        }
        EXPECT_NE(s.read().find("(reset_reason: diff_too_large)"), std::string::npos);
    }
    {
        Session s(0);
        s.read();
        auto text = s.read(false, std::nullopt, SnapshotTextLimit::defaults(),
                           AccessibilityTreeLimits{1200, 64});
        EXPECT_EQ(text.find("reset_reason"), std::string::npos);
        s.world.change(R"({"op":"remove","element":"menubar"})");
        auto noMenu = s.read();
        EXPECT_NE(noMenu.find("Root element IDs: 0\n"), std::string::npos);
        EXPECT_NE(noMenu.find("Removed element IDs: 8, 9"), std::string::npos);
    }
    {
        AccessibilityTreeLimits five{40, 64};
        Session s;
        auto first = s.read(false, std::nullopt, SnapshotTextLimit::defaults(), five);
        EXPECT_NE(first.find("\t39 Menu item number 29\n"
                             "Accessibility tree incomplete: capture limit reached."),
                  std::string::npos);
        s.world.change(
            R"({"op":"insert","parent":"toolbar","index":0,"element":{"role":"AXButton","title":"Back"}})");
        auto second = s.read(false, std::nullopt, SnapshotTextLimit::defaults(), five);
        EXPECT_NE(second.find("~ 1 toolbar [parent: 0; children: 40, 2, 3]\n"
                              "+ 40 button Back [parent: 1; children: ]\n"
                              "~ 8 menu bar [parent: root; children: 9, 10,"),
                  std::string::npos)
            << second;
        EXPECT_NE(second.find("37, 38]\nElement IDs removed or now beyond the capture limit: 39\n"
                              "Accessibility tree incomplete: capture limit reached."),
                  std::string::npos)
            << second;
    }
    {
        Session s(0);
        s.read();
        s.world.change(
            R"({"op":"set","element":"body","attribute":"AXSelectedText","value":null})");
        auto text = s.read(true);
        EXPECT_NE(text.find("(reset_reason: diff_disabled)"), std::string::npos);
        EXPECT_NE(
            text.find(
                "\t9 File\nSelected text cleared.\n\nThe focused UI element is 4 text entry area"),
            std::string::npos)
            << text;
        EXPECT_EQ(s.read().find("Selected text cleared."), std::string::npos);
    }
}

TEST(SnapshotDiff, DiffSizeRuleIsTwoThirdsOfTheOutline) {
    // Trees made by hand so the byte counts are exact.
    auto node = [](int id, std::string text) {
        AccessibilityTreeNode n;
        auto* backend = reinterpret_cast<const ax::Accessibility*>(0x1000);
        n.record = std::make_shared<ElementRecord>(
            id, std::nullopt, Element(backend, std::uint64_t(id) + 1), std::nullopt, std::nullopt,
            std::vector<std::string>{}, std::vector<std::string>{}, false, std::nullopt);
        n.text = text;
        n.state.role = "AXStaticText";
        n.state.title = text;
        return n;
    };
    auto snapshotOf = [&](const std::vector<std::string>& texts, const AccessibilityTree* prev) {
        std::vector<AccessibilityTreeNode> nodes;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            nodes.push_back(node(int(i), texts[i]));
        }
        AppSnapshot s;
        s.app = {"Pad", std::nullopt, 7, {}};
        s.focusedSummary = "0 x";
        s.tree = std::make_shared<const AccessibilityTree>(nodes, prev, 0, false);
        s.treeLines = s.tree->lines();
        return s;
    };
    std::vector<std::string> texts; // 10 lines of 100 bytes
    for (int i = 0; i < 10; ++i) {
        texts.push_back(std::string(95, 'a') + std::to_string(100 + i));
    }
    auto base = snapshotOf(texts, nullptr);
    // One changed root line: "~ 0 " + 98 + " [parent: root; children: ]" = 129 bytes.
    auto changedTexts = texts;
    changedTexts[0] = std::string(98, 'b');
    int n = 0;
    SnapshotDiffEmitter e([&] { return std::to_string(++n); });
    e.render(base);
    auto small = snapshotOf(changedTexts, base.tree.get());
    EXPECT_NE(e.render(small).find("base_snapshot_id: 1"), std::string::npos);
    for (int i = 1; i < 7; ++i) { // six changed lines of 129 bytes against 1,009
        changedTexts[std::size_t(i)] = std::string(98, 'c');
    }
    auto large = snapshotOf(changedTexts, small.tree.get());
    EXPECT_NE(e.render(large).find("(reset_reason: diff_too_large)"), std::string::npos);
}

TEST(SnapshotDiff, SwitchingToAnotherWindowResetsTheDiff) {
    Session s(0);
    s.read();
    // The app opens a second window and the user moves the focus into it.
    s.world.change(R"({"op":"insert","parent":"app:501","index":0,"element":
        {"id":"win2","role":"AXWindow","title":"Errands","windowNumber":33,"frame":[200,200,500,400],
         "children":[{"id":"field2","role":"AXTextField","value":"post office"}]}})");
    s.world.change(R"({"op":"focus","pid":501,"element":"field2"})");
    auto windows = s.world.desktop.windowList(0, 0).value();
    torvane::platform::windows::WindowInfo second;
    second.number = 33;
    second.ownerPID = 501;
    second.layer = 0;
    second.bounds = ax::Rect{200, 200, 500, 400};
    windows.insert(windows.begin(), second);
    s.world.desktop.setWindows(windows);
    auto text = s.read();
    EXPECT_NE(text.find("Window: \"Errands\", App: Notes.\nsnapshot_id: ID-2\n"
                        "Full accessibility tree (reset_reason: target_changed)\n"
                        "10 window Errands\n"),
              std::string::npos)
        << text;
    // Back on the same window, the diff resumes against the last snapshot.
    EXPECT_NE(s.read().find("base_snapshot_id: ID-2\n"
                            "The following is a diff from the previous accessibility tree\n"
                            "No accessibility tree changes."),
              std::string::npos);
}
