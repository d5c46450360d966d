#include "KinestoKit/snapshot/AppSnapshot.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "tests/packages/KinestoKit/TestSupport.h"

#include <gtest/gtest.h>

using namespace kinesto;
using kinesto::testing::Sim;

TEST(SnapshotRecords, RecoveryPolicy) {
    struct Case {
        std::optional<bool> allow;
        std::optional<std::string> env;
        SnapshotRecoveryPolicy expected;
    };
    const Case cases[] = {
        {false, "1", SnapshotRecoveryPolicy::readOnly},
        {true, std::nullopt, SnapshotRecoveryPolicy::recoverWindow},
        {std::nullopt, " Yes \n", SnapshotRecoveryPolicy::recoverWindow},
        {std::nullopt, "on", SnapshotRecoveryPolicy::recoverWindow},
        {std::nullopt, "2", SnapshotRecoveryPolicy::readOnly},
        {std::nullopt, "", SnapshotRecoveryPolicy::readOnly},
        {std::nullopt, std::nullopt, SnapshotRecoveryPolicy::readOnly},
    };
    for (auto& c : cases) {
        Environment env;
        if (c.env) {
            env["KINESTO_ALLOW_WINDOW_RECOVERY"] = *c.env;
        }
        EXPECT_EQ(snapshotRecoveryPolicy(c.allow, env), c.expected) << c.env.value_or("(none)");
    }
    EXPECT_EQ(noWindowFoundMessage(SnapshotRecoveryPolicy::recoverWindow),
              "X11 error: windowNotFound");
    EXPECT_EQ(noWindowFoundMessage(SnapshotRecoveryPolicy::readOnly),
              "X11 error: windowNotFound. The app has no window on screen; it may be closed "
              "or hidden. To open or show it, call get_app_state with "
              "allow_window_recovery: true.");
}

TEST(SnapshotRecords, SameTarget) {
    AppSnapshot a;
    a.app = {"Mail", "com.Example.Mail", 42, {1000.0, std::nullopt, std::nullopt}};
    a.targetWindowID = 7;
    a.windowTitle = "Inbox";
    AppSnapshot b = a;
    b.windowTitle = "Drafts";
    EXPECT_EQ(a.appKey(), "com.example.mail");
    EXPECT_TRUE(a.hasSameTarget(b)); // titles do not matter for accessibility snapshots
    b.app.runningApplication.launchDate = 2000.0;
    EXPECT_FALSE(a.hasSameTarget(b));
    b = a;
    b.app.runningApplication.launchDate.reset();
    EXPECT_FALSE(a.hasSameTarget(b));
    b = a;
    b.targetWindowID.reset();
    EXPECT_FALSE(a.hasSameTarget(b));

    AppSnapshot f1 = a;
    f1.mode = SnapshotMode::fixture;
    AppSnapshot f2 = f1;
    EXPECT_TRUE(f1.hasSameTarget(f2));
    f2.windowTitle = "Other";
    EXPECT_FALSE(f1.hasSameTarget(f2));
    EXPECT_FALSE(f1.hasSameTarget(a));

    a.screenshotPNGData = std::vector<std::uint8_t>{1, 2, 3};
    EXPECT_FALSE(a.withoutScreenshot().screenshotPNGData);
    EXPECT_TRUE(a.screenshotPNGData);
}

TEST(SnapshotRecords, SelectedTextIsCleanedAndCut) {
    std::string long600(600, 'a');
    std::string exact500(500, 'b');
    auto fixture = kinesto::testing::oneWindow(boost::json::array{
        boost::json::object{
            {"id", "long"}, {"role", "AXTextArea"}, {"attributes", {{"AXSelectedText", long600}}}},
        boost::json::object{{"id", "exact"},
                            {"role", "AXTextArea"},
                            {"attributes", {{"AXSelectedText", exact500}}}},
        boost::json::object{{"id", "blank"},
                            {"role", "AXTextArea"},
                            {"attributes", {{"AXSelectedText", "  \n \n"}}}},
        boost::json::object{{"id", "lines"},
                            {"role", "AXTextArea"},
                            {"attributes", {{"AXSelectedText", " one\ntwo\n"}}}},
        boost::json::object{{"id", "pw"},
                            {"role", "AXTextField"},
                            {"subrole", "AXSecureTextField"},
                            {"attributes", {{"AXSelectedText", "hunter2"}}}},
    });
    Sim sim(fixture);
    auto limit = SnapshotTextLimit::defaults();
    auto cut = copySelectedText(sim["long"], limit);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), 503u);
    EXPECT_TRUE(cut->ends_with("a..."));
    EXPECT_EQ(copySelectedText(sim["exact"], limit), exact500);
    EXPECT_FALSE(copySelectedText(sim["blank"], limit));
    EXPECT_EQ(copySelectedText(sim["lines"], limit), "one\\ntwo\\n");
    EXPECT_FALSE(copySelectedText(sim["pw"], limit));
}

TEST(SnapshotRecords, TitlesQuotesAndFrames) {
    EXPECT_EQ(displayWindowTitle("Mail \u2013 Inbox (3 messages)", "Mail"), "Mail");
    EXPECT_EQ(displayWindowTitle("Inbox \u2013 Mail", "Mail"), "Inbox \u2013 Mail");
    EXPECT_EQ(displayWindowTitle(std::nullopt, "Mail"), "Mail");
    EXPECT_EQ(displayWindowTitle("", "Mail"), "Mail");
    EXPECT_EQ(quoted("a \"b\""), "\"a \"b\"\"");
    EXPECT_EQ(renderedLocalFrame({10.7, 20.2, 100.9, 30}), "x=10, y=20, w=100, h=30");
    EXPECT_EQ(renderedLocalFrame({-3.5, 0, 0, -1}), "x=-3, y=0, w=0, h=-1");
    EXPECT_FALSE(renderedLocalFrame({NAN, 0, 1, 1}));
    EXPECT_FALSE(validAccessibilityFrame({0, INFINITY, 1, 1}));
    EXPECT_FALSE(renderedLocalFrame({1e30, 0, 1, 1}));
    try {
        SnapshotTextLimit(0);
        ADD_FAILURE() << "a text limit of 0 was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "a text limit must be positive");
    }
    EXPECT_EQ(AccessibilityTreeLimits::defaults().replacing(10, std::nullopt),
              (AccessibilityTreeLimits{10, 64}));
}

TEST(SnapshotRecords, FocusedAndUsableWindowElements) {
    Sim sim(R"({
      "focusedApp": 501,
      "apps": [{ "pid": 501, "name": "Notes", "focused": "field", "windows": [
        { "id": "win", "role": "AXWindow", "children": [ { "id": "field", "role": "AXTextField" } ] },
        { "id": "mini", "role": "AXWindow", "minimized": true },
        { "id": "sheet", "role": "AXSheet" } ] },
        { "pid": 502, "name": "Other", "windows": [] }]
    })");
    auto app = sim.ax.applicationElement(501);
    auto systemWide = sim.ax.systemWideElement();
    auto focusedApp = copyElement(systemWide, "AXFocusedApplication");
    EXPECT_EQ(SnapshotBuilder::preferredFocusedElement(app, 501, focusedApp, systemWide),
              sim["field"]);
    EXPECT_EQ(SnapshotBuilder::preferredFocusedElement(sim.ax.applicationElement(502), 502,
                                                       focusedApp, systemWide),
              std::nullopt);
    // The focused app with no focus in it: the system-wide element, then the app, which is
    // the focused app itself, asked once.
    Sim blank(R"({"focusedApp": 503, "apps": [{ "pid": 503, "name": "Blank", "windows": [] }]})");
    auto blankWide = blank.ax.systemWideElement();
    blank.ax.resetCallCounts();
    EXPECT_EQ(SnapshotBuilder::preferredFocusedElement(
                  blank.ax.applicationElement(503), 503,
                  copyElement(blankWide, "AXFocusedApplication"), blankWide),
              std::nullopt);
    EXPECT_EQ(blank.ax.singleReads("AXFocusedUIElement"), 2);
    EXPECT_EQ(SnapshotBuilder::usableWindowElement(sim["win"]), sim["win"]);
    EXPECT_FALSE(SnapshotBuilder::usableWindowElement(sim["mini"]));
    EXPECT_FALSE(SnapshotBuilder::usableWindowElement(sim["sheet"]));
    EXPECT_FALSE(SnapshotBuilder::usableWindowElement(std::nullopt));
}

TEST(ComputerUseError, Descriptions) {
    EXPECT_STREQ(ComputerUseError::unsupportedTool("a\"b").what(), "unsupportedTool(\"a\"b\")");
    EXPECT_STREQ(ComputerUseError::invalidArguments("disableDiff must be a boolean").what(),
                 "invalidArguments(\"disableDiff must be a boolean\")");
    EXPECT_STREQ(ComputerUseError::appNotFound("Nope").what(), "appNotFound(\"Nope\")");
    EXPECT_STREQ(ComputerUseError::message("plain").what(), "plain");
    EXPECT_STREQ(ComputerUseError::stateUnavailable("gone").what(), "gone");
    EXPECT_STREQ(ComputerUseError::permissionDenied("no").what(), "no");
    auto missing = ComputerUseError::missingArgument("app");
    EXPECT_EQ(missing.kind(), ComputerUseError::Kind::message);
    EXPECT_EQ(missing.errorDescription(), "Missing required argument: app");
}
