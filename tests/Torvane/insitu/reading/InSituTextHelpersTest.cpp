// The text helpers of a window read: cleaning, saying something, fitting, regions and group
// names.

#include "Torvane/insitu/reading/InSituText.h"

#include <gtest/gtest.h>

using namespace torvane::insitu;
using InSituText::Region;
using torvane::platform::ax::Rect;

TEST(InSituTextHelpers, CleanCollapsesWhiteSpaceDropsDirectionMarksAndCutsAtTheLimit) {
    struct Case {
        std::string text;
        std::optional<int> limit;
        std::string expected;
    } cases[] = {
        {"a\u200E  b\n c", 2, "a\u2026"},
        {"a\u200E  b\n c", std::nullopt, "a b c"},
        {"  \u2066left\u2069   right\u200F ", std::nullopt, "left right"},
        {"exactly10!", 10, "exactly10!"},
        {"exactly10!x", 10, "exactly10!\u2026"},
        {"word word2", 5, "word\u2026"},
        // Characters are whole characters: an emoji and a letter with its accent count one each.
        {"\U0001F600e\u0301ab", 2, "\U0001F600e\u0301\u2026"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InSituText::clean(c.text, c.limit), c.expected) << c.text;
    }
}

TEST(InSituTextHelpers, SaysNeedsALetterMarkOrDigitOutsideThePrivateUseArea) {
    struct Case {
        std::string text;
        bool says;
    } cases[] = {
        {"Close", true},   {"42", true},      {"\u00E9", true},  {"\u4E2D", true},
        {"  ", false},     {"…!?", false},    {"\uE001", false}, {"\uF8FF\uE000", false},
        {"\uE001x", true}, {"\u2192", false}, {"\u0301", true}, // a combining mark
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InSituText::says(c.text), c.says) << c.text;
    }
}

TEST(InSituTextHelpers, FitsEstimatesCharactersARectangleShows) {
    EXPECT_EQ(InSituText::fits(Rect{0, 0, 100, 20}), 12);
    EXPECT_EQ(InSituText::fits(Rect{0, 0, 100, 50}), 25);
    EXPECT_EQ(InSituText::fits(Rect{0, 0, 100, 10}), 25);
    EXPECT_EQ(InSituText::fits(Rect{0, 0, 100, 0}), 0);
    EXPECT_FALSE(InSituText::looksCut("abc", Rect{0, 0, 1, 20}));               // under 4 units
    EXPECT_TRUE(InSituText::looksCut("abcdefghijklmnop", Rect{0, 0, 100, 20})); // 16 > 14.4
    EXPECT_FALSE(InSituText::looksCut("abcdefghijklmn", Rect{0, 0, 100, 20}));  // 14 <= 14.4
}

TEST(InSituTextHelpers, FitKeepsWholeCharactersBelowTheLimit) {
    EXPECT_EQ(InSituText::fit("group", 40), "group");
    EXPECT_EQ(InSituText::fit("abcdef", 4), "abc\u2026");
    EXPECT_EQ(InSituText::fit("ab \U0001F600cd", 5), "ab\u2026"); // the emoji would reach 5
    EXPECT_EQ(InSituText::fit("abcd", 4), "abcd");
}

TEST(InSituTextHelpers, RegionNameJoinsLandmarkAndInnerPart) {
    EXPECT_EQ((Region{std::nullopt, "main"}).name(), "main");
    EXPECT_EQ((Region{"list", std::nullopt}).name(), "list");
    EXPECT_EQ((Region{"list", "list"}).name(), "list");
    EXPECT_EQ((Region{"list \u201CInbox\u201D", "main"}).name(),
              "main \u203A list \u201CInbox\u201D");
    EXPECT_EQ((Region{}).name(), std::nullopt);
}

TEST(InSituTextHelpers, RegionsFromLandmarksPanesAndContainers) {
    const Region none;
    const Region mainRegion{"main", "main"};
    struct Case {
        const char* what;
        std::string role, subrole, kind, label;
        std::optional<std::string> pane;
        Region within;
        Region expected;
    } cases[] = {
        {"landmark", "AXGroup", "AXLandmarkMain", "", "", {}, none, {"main", "main"}},
        {"labelled landmark",
         "AXGroup",
         "AXLandmarkNavigation",
         "",
         "Site",
         {},
         none,
         {"navigation \u201CSite\u201D", "navigation \u201CSite\u201D"}},
        {"label equal to the word",
         "AXGroup",
         "AXLandmarkSearch",
         "",
         "Search",
         {},
         none,
         {"search", "search"}},
        {"footer", "AXGroup", "AXLandmarkContentInfo", "", "", {}, none, {"footer", "footer"}},
        {"pane",
         "AXGroup",
         "",
         "",
         "",
         std::string("split side 2 of 2"),
         none,
         {"split side 2 of 2", "split side 2 of 2"}},
        {"labelled list",
         "AXList",
         "",
         "",
         "Inbox",
         {},
         mainRegion,
         {"list \u201CInbox\u201D", "main"}},
        {"unlabelled list", "AXList", "", "", "", {}, mainRegion, {"list", "main"}},
        {"unlabelled list keeps a labelled one",
         "AXList",
         "",
         "",
         "",
         {},
         Region{"table \u201CMail\u201D", "main"},
         {"table \u201CMail\u201D", "main"}},
        {"subrole word without a label keeps the inherited",
         "AXGroup",
         "AXTabPanel",
         "",
         "",
         {},
         Region{"list", std::nullopt},
         {"list", std::nullopt}},
        {"grid label", "AXTable", "", "", "grid", {}, none, {"table", std::nullopt}},
        {"text area", "AXTextArea", "", "", "", {}, none, {"text area", std::nullopt}},
        {"group of a telling kind",
         "AXGroup",
         "",
         "Sidebar Panel",
         "Folders",
         {},
         none,
         {"Sidebar Panel \u201CFolders\u201D", std::nullopt}},
        {"plain group", "AXGroup", "", "group", "Folders", {}, mainRegion, mainRegion},
        {"button", "AXButton", "", "", "OK", {}, mainRegion, mainRegion},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InSituText::region(c.role, c.subrole, c.kind, c.label, c.pane, c.within),
                  c.expected)
            << c.what;
    }
}

TEST(InSituTextHelpers, GroupNamesStopWhereTheContentsBegin) {
    struct Case {
        std::string label;
        std::vector<std::string> holding;
        std::optional<std::string> expected;
    } cases[] = {
        {"Inbox", {"Hello", "World"}, "Inbox"},
        {"Message from Ann Hello there", {"Hello there"}, "Message from Ann"},
        {"Hello there", {"Hello there"}, std::nullopt},
        // An occurrence right after a letter is no start of the contents.
        {"SayHello Hello", {"Hello"}, "SayHello"},
        {"Row: Hello\u2026", {"Hello\u2026"}, "Row:"},
        {"", {"a"}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InSituText::name(c.label, c.holding), c.expected) << c.label;
    }
}
