#include "KinestoKit/snapshot/ElementText.h"

#include "KinestoKit/snapshot/ElementActions.h"
#include "KinestoKit/snapshot/ElementSummaries.h"
#include "tests/packages/KinestoKit/TestSupport.h"

#include <gtest/gtest.h>

using namespace kinesto;
using kinesto::testing::Sim;
namespace json = boost::json;

TEST(ElementText, SanitizingAndCutting) {
    auto limit = SnapshotTextLimit::defaults();
    EXPECT_EQ(sanitizeText("  a\nb\n", limit), "a\\nb\\n");
    EXPECT_EQ(sanitizeText("a\r\n", limit), "a\r\\n");
    EXPECT_EQ(sanitizeText(std::string(500, 'x'), limit), std::string(500, 'x'));
    EXPECT_EQ(sanitizeText(std::string(501, 'x'), limit), std::string(500, 'x') + "...");
    EXPECT_EQ(sanitizeText(std::string(501, 'x'), SnapshotTextLimit::max()), std::string(501, 'x'));
    // Characters are grapheme clusters: a flag and an accented letter count one each.
    EXPECT_EQ(sanitizeText("\U0001F1EB\U0001F1F7e\u0301z", SnapshotTextLimit(2)),
              "\U0001F1EB\U0001F1F7e\u0301...");
    EXPECT_EQ(characterCount("\U0001F1EB\U0001F1F7e\u0301z"), 3);
    EXPECT_EQ(sanitizeText("\u00A0 wide\u3000", limit), "wide");
}

TEST(ElementText, RoleWordsAndCamelCase) {
    EXPECT_EQ(splitCamelCase("URLField"), "U R L Field");
    EXPECT_EQ(humanizeAXToken("AXSplitGroup"), "split group");
    Sim sim(kinesto::testing::oneWindow(json::array{
        json::object{{"id", "split"}, {"role", "AXSplitGroup"}, {"roleDescription", "Split View"}},
        json::object{{"id", "web"}, {"role", "AXWebArea"}, {"roleDescription", "Web Page"}},
        json::object{{"id", "bareweb"}, {"role", "AXWebArea"}},
        json::object{{"id", "std"}, {"role", "AXWindow"}, {"subrole", "AXStandardWindow"}},
    }));
    EXPECT_EQ(roleDescription(sim["split"], "AXSplitGroup", std::nullopt), "split view");
    EXPECT_EQ(roleDescription(sim["web"], "AXWebArea", std::nullopt), "Web Page");
    EXPECT_EQ(roleDescription(sim["bareweb"], "AXWebArea", std::nullopt), "HTML 内容");
    EXPECT_EQ(roleDescription(sim["std"], "AXWindow", "AXStandardWindow"), "standard window");
    EXPECT_EQ(roleDescription(sim["std"], "AXGroup", std::nullopt), "container");
    EXPECT_EQ(roleDescription(sim["std"], "AXMenuBarItem", std::nullopt), "");
}

TEST(ElementText, ValuesTraitsIdentifiersAndFrames) {
    Sim sim(kinesto::testing::oneWindow(json::array{
        json::object{{"id", "on"},
                     {"role", "AXCheckBox"},
                     {"value", 1},
                     {"settable", json::array{"AXValue"}}},
        json::object{{"id", "two"},
                     {"role", "AXCheckBox"},
                     {"value", 2},
                     {"settable", json::array{"AXValue"}}},
        json::object{{"id", "half"}, {"role", "AXSlider"}, {"value", 0.5}},
        json::object{{"id", "empty"}, {"role", "AXTextField"}, {"value", ""}},
        json::object{{"id", "blank"},
                     {"role", "AXTextField"},
                     {"value", "   "},
                     {"placeholder", " "},
                     {"attributes", json::object{{"AXPlaceholder", "Name"}}}},
        json::object{{"id", "states"},
                     {"role", "AXButton"},
                     {"selected", true},
                     {"expanded", true},
                     {"enabled", false}},
        json::object{
            {"id", "inf"},
            {"role", "AXButton"},
            {"attributes",
             json::object{{"AXPosition", json::object{{"point", json::array{1e300 * 1e10, 0}}}},
                          {"AXSize", json::object{{"size", json::array{1, 1}}}}}}},
        json::object{
            {"id", "framed"}, {"role", "AXButton"}, {"frame", json::array{150.5, 120, 30, 20}}},
    }));
    auto limit = SnapshotTextLimit::defaults();
    EXPECT_EQ(sanitizedValue(sim["on"], limit), "on");
    EXPECT_EQ(summarizeTraits(sim["on"]), (std::vector<std::string>{"settable", "boolean"}));
    EXPECT_EQ(sanitizedValue(sim["two"], limit), "2");
    EXPECT_EQ(summarizeTraits(sim["two"]), (std::vector<std::string>{"settable", "float"}));
    EXPECT_EQ(sanitizedValue(sim["half"], limit), "0.5");
    EXPECT_FALSE(sanitizedValue(sim["empty"], limit));
    EXPECT_FALSE(sanitizedValue(sim["blank"], limit));
    EXPECT_EQ(placeholderValue(sim["blank"], limit), "Name");
    EXPECT_EQ(summarizeTraits(sim["states"]),
              (std::vector<std::string>{"selected", "expanded", "disabled"}));
    EXPECT_FALSE(displayIdentifier(std::string("_NS:123")));
    EXPECT_EQ(displayIdentifier(std::string("a_NS:1")), "a_NS:1");
    EXPECT_FALSE(displayIdentifier(std::string("")));
    EXPECT_FALSE(resolveLocalFrame(sim["inf"], std::nullopt));
    EXPECT_EQ(resolveLocalFrame(sim["framed"], ax::Rect{100, 100, 800, 600}),
              (ax::Rect{50.5, 20, 30, 20}));
}

TEST(ElementActions, ListedActionsAndNames) {
    struct Case {
        std::vector<std::string> actions;
        std::string role;
        std::vector<std::string> expected;
    };
    const std::string archive = "Name:Archive\nTarget:0x600000\nSelector:archive:";
    const std::string replyA = "Name: Reply\nTarget: 0x1";
    const std::string replyB = "name : Reply\nSelector: reply:";
    const std::string raise = "Name: Raise\ntarget: 0x2";
    const Case cases[] = {
        {{"AXPress", "AXShowMenu"}, "AXButton", {}},
        {{"AXScrollUpByPage", "AXScrollDownByPage", "AXScrollLeftByPage", "AXScrollRightByPage"},
         "AXScrollArea",
         {"Scroll Up", "Scroll Down"}},
        {{"AXScrollLeftByPage", "AXScrollRightByPage"},
         "AXScrollArea",
         {"Scroll Left", "Scroll Right"}},
        {{"AXPress", "AXCancel", "AXPick"}, "AXMenuItem", {}},
        {{"AXCancel"}, "AXButton", {"Cancel"}},
        {{archive}, "AXCell", {"Archive"}},
        {{"DoSomethingNow"}, "AXCell", {"Do Something Now"}},
        {{replyA, replyB}, "AXCell", {replyA, replyB}},
        {{raise, "AXRaise"}, "AXWindow", {raise, "AXRaise"}},
        {{"AXZoomWindow", "AXRaise"}, "AXWindow", {"zoom the window", "Raise"}},
    };
    for (auto& c : cases) {
        EXPECT_EQ(meaningfulActions(c.actions, c.role), c.expected) << c.role;
    }
    EXPECT_TRUE(secondaryActionNamesEquivalent("scroll_down", " Scroll  Down "));
    EXPECT_TRUE(secondaryActionNamesEquivalent(archive, "archive"));
    EXPECT_FALSE(secondaryActionNamesEquivalent("Archive", "Delete"));
    EXPECT_TRUE(hasPrimaryClickAction({"axopen"}));
    EXPECT_FALSE(accessibilityActionDescriptionName("Rename: x"));
    EXPECT_FALSE(accessibilityActionDescriptionName("Name:   \nTarget: y"));
    // Characters whose lower case is longer than they are do not shift the labels found.
    EXPECT_EQ(
        accessibilityActionDescriptionName("\u0130\u0130\u0130\u0130 Name: Archive Target: x"),
        "Archive");
    EXPECT_EQ(accessibilityActionDescriptionName("Name: \u0130stanbul Selector: go:"),
              "\u0130stanbul");
    // Labels are set apart by any white space, the Unicode spaces and line separators too.
    EXPECT_EQ(accessibilityActionDescriptionName("Name\u00a0:\u00a0Archive\u2028Target: x"),
              "Archive");
    EXPECT_TRUE(secondaryActionNamesEquivalent("scroll\u00a0down", "Scroll Down"));
}

TEST(ElementSummaries, RowsOnScreen) {
    json::array rows;
    json::array ids;
    for (int i = 0; i < 500; ++i) {
        auto id = "r" + std::to_string(i);
        rows.push_back(json::object{{"id", json::string(id)},
                                    {"role", "AXRow"},
                                    {"frame", json::array{0, 100 + 20 * (i - 40), 300, 20}}});
        ids.push_back(json::string(id));
    }
    json::array frameless;
    json::array framelessIDs;
    for (int i = 0; i < 30; ++i) {
        auto id = "f" + std::to_string(i);
        frameless.push_back(json::object{{"id", json::string(id)}, {"role", "AXRow"}});
        framelessIDs.push_back(json::string(id));
    }
    Sim sim(kinesto::testing::oneWindow(json::array{
        json::object{{"id", "outline"},
                     {"role", "AXOutline"},
                     {"frame", json::array{0, 100, 300, 400}},
                     {"children", rows},
                     {"attributes", json::object{{"AXRows", json::object{{"elements", ids}}}}}},
        json::object{{"id", "table"},
                     {"role", "AXTable"},
                     {"frame", json::array{0, 100, 300, 400}},
                     {"attributes", json::object{{"AXRows", json::object{{"elements", ids}}}}}},
        json::object{
            {"id", "list"},
            {"role", "AXList"},
            {"children", frameless},
            {"attributes", json::object{{"AXRows", json::object{{"elements", framelessIDs}}}}}},
    }));
    auto rowsOf = [&](const char* id) { return *copyArray(sim[id], "AXRows"); };
    auto shown = visibleRows(rowsOf("outline"), sim["outline"]);
    ASSERT_EQ(shown.size(), 20u);
    EXPECT_EQ(shown.front(), sim["r40"]);
    EXPECT_EQ(outlineRowSummary(sim["outline"], "AXOutline"), "(showing 40-59 of 500 items)");
    EXPECT_EQ(visibleRows(rowsOf("table"), sim["table"]).size(), 20u);
    EXPECT_FALSE(outlineRowSummary(sim["table"], "AXTable"));
    EXPECT_EQ(outlineRowSummary(sim["list"], "AXList"), "(showing 0-19 of 30 items)");
    EXPECT_TRUE(rowShows({0, 0, 10, 10}, {8, 8, 10, 10}));
    EXPECT_FALSE(rowShows({0, 0, 10, 10}, {9, 0, 10, 10}));
}

TEST(ElementSummaries, RowTextsLinksAndTextGroups) {
    auto t = [](const char* v) { return json::object{{"role", "AXStaticText"}, {"value", v}}; };
    std::string long150(150, 'a');
    Sim sim(kinesto::testing::oneWindow(json::array{
        json::object{{"id", "row"},
                     {"role", "AXRow"},
                     {"children", json::array{json::object{{"role", "AXCell"},
                                                           {"children", json::array{t("Rent")}}},
                                              t("Rent"), t("1,200")}}},
        json::object{{"id", "link"}, {"role", "AXLink"}, {"url", "/pricing"}},
        json::object{{"id", "counter"},
                     {"role", "AXGroup"},
                     {"children", json::array{t("3 / 12"), t("Photos")}}},
        json::object{{"id", "time"},
                     {"role", "AXGroup"},
                     {"children", json::array{t("9:30 - 10:15"), t("Standup")}}},
        json::object{{"id", "nine"},
                     {"role", "AXGroup"},
                     {"children", json::array{t("a"), t("b"), t("c"), t("d"), t("e"), t("f"),
                                              t("g"), t("h"), t("i")}}},
        json::object{{"id", "long"},
                     {"role", "AXGroup"},
                     {"children", json::array{t(long150.c_str()), t(long150.c_str())}}},
        json::object{
            {"id", "withlink"},
            {"role", "AXGroup"},
            {"children",
             json::array{t("See"), json::object{{"role", "AXLink"},
                                                {"url", "/docs"},
                                                {"children", json::array{t("the [docs]")}}}}}},
        json::object{{"id", "colon"},
                     {"role", "AXGroup"},
                     {"children", json::array{t("Due"), t(":"), t("Friday")}}},
    }));
    auto limit = SnapshotTextLimit::defaults();
    EXPECT_EQ(flattenedRowTexts(sim["row"], limit), (std::vector<std::string>{"Rent", "1,200"}));
    EXPECT_EQ(
        markdownLinkText(sim["link"], std::string("Pricing"), std::nullopt, std::nullopt, limit),
        "[Pricing](/pricing)");
    EXPECT_EQ(
        markdownLinkText(sim["link"], std::string("a[b]\\"), std::nullopt, std::nullopt, limit),
        "[a\\[b\\]\\\\](/pricing)");
    auto summary = [&](const char* id, int minimum = 2) {
        auto e = sim[id];
        return summarizedGenericText(e, "AXGroup", *copyArray(e, "AXChildren"), limit, minimum);
    };
    EXPECT_FALSE(summary("counter"));
    EXPECT_FALSE(summary("time"));
    EXPECT_FALSE(summary("nine"));
    EXPECT_FALSE(summary("long"));
    EXPECT_EQ(summary("withlink"), "See [the \\[docs\\]](/docs)");
    EXPECT_EQ(summary("colon"), "Due :  Friday");
    // The counter and time patterns take the whole text, any decimal digits and any spaces.
    struct Pattern {
        const char* text;
        bool counter;
        bool timeRange;
    };
    const Pattern patterns[] = {
        {"3 / 12", true, false},
        {"3\u00a0/\u00a012", true, false},
        {"\u0663/\u0661\u0662", true, false},
        {"3 / 12 photos", false, false},
        {"9:30 - 10:15", false, true},
        {"9:30\u202f-\u202f10:15", false, true},
        {"123:30 - 10:15", false, false},
        {"9:3 - 10:15", false, false},
    };
    for (auto& p : patterns) {
        EXPECT_EQ(isSiblingCounterText(p.text), p.counter) << p.text;
        EXPECT_EQ(isStandaloneTimeRangeText(p.text), p.timeRange) << p.text;
    }
    EXPECT_TRUE(
        shouldRenderCompactGenericActionTarget("AXGroup", true, ax::Rect{0, 0, 240, 120}, false));
    EXPECT_FALSE(
        shouldRenderCompactGenericActionTarget("AXGroup", true, ax::Rect{0, 0, 300, 40}, false));
    EXPECT_FALSE(
        shouldRenderCompactGenericActionTarget("AXGroup", true, ax::Rect{0, 0, 0, 40}, false));
    EXPECT_FALSE(shouldRenderCompactGenericActionTarget("AXGroup", true, std::nullopt, false));
    EXPECT_FALSE(
        shouldRenderCompactGenericActionTarget("AXGroup", true, ax::Rect{0, 0, 30, 40}, true));
}
