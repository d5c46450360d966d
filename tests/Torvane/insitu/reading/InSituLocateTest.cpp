// Locating quoted words on the simulated desktop: what does not matter to the search, quotes over
// two elements, parts of a quote, the choice among occurrences, line rectangles and merging.

#include "Torvane/insitu/reading/InSituLocator.h"
#include "tests/Torvane/insitu/reading/InSituTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace torvane::insitu;
using namespace torvane::insitu::simulated;
using ::testing::ElementsAre;

namespace {

json::object laidOut(const std::string& id, const std::string& value, std::vector<double> frame) {
    return node("AXTextArea", std::move(frame),
                {{"id", id},
                 {"value", value},
                 {"layout", json::object{{"lineHeight", 16}, {"charWidth", 8}}}});
}

std::map<std::string, InSituPlace> locate(SimulatedInSitu& sim, std::vector<InSituQuery> q) {
    return awaitTask(InSituLocator::locate(
        std::move(q), InSituWindow{SimulatedInSitu::appPID, sim.element("window"), windowFrame, 7},
        sim.desktop()));
}

} // namespace

TEST(InSituLocate, CaseSpacingLineBreaksDashesAndCurlyQuotesDoNotMatter) {
    SimulatedInSitu sim;
    sim.loadWindow(
        window({laidOut("text", "He said \"well-known\nfacts\" it's true", {0, 0, 400, 64})}));
    const std::vector<std::string> quotes = {"HE SAID",         "said  \"well-known facts\"",
                                             "well\u2010known", "well\u2011known",
                                             "well\u2012known", "well\u2013known",
                                             "well\u2014known", "\u201Cwell-known",
                                             "it\u2019s true",  "it\u2018s"};
    for (const auto& q : quotes) {
        const auto places = locate(sim, {{q, std::nullopt}});
        EXPECT_TRUE(places.contains(q)) << q;
    }
    // A quote over the line break gives a line rectangle on each line.
    const auto over = locate(sim, {{"well-known facts", std::nullopt}});
    ASSERT_TRUE(over.contains("well-known facts"));
    EXPECT_THAT(over.at("well-known facts").lines,
                ElementsAre(Rect{72, 0, 88, 16}, Rect{0, 16, 40, 16}));
    EXPECT_EQ(over.at("well-known facts").window, windowFrame);
    // White space alone is no query; a quote found nowhere has no entry.
    EXPECT_TRUE(locate(sim, {{" \n ", std::nullopt}, {"not on screen", std::nullopt}}).empty());
}

TEST(InSituLocate, AQuoteOverTwoStaticTextsIsOneCandidateWithALineInEach) {
    SimulatedInSitu sim;
    sim.loadWindow(
        window({node("AXStaticText", {10, 10, 160, 16}, {{"value", "the end of one cell"}}),
                node("AXStaticText", {10, 40, 160, 16}, {{"value", "and the next one"}}),
                node("AXTextField", {10, 80, 160, 16},
                     {{"subrole", "AXSecureTextField"}, {"value", "secret password words"}})}));
    const auto places = locate(sim, {{"one cell and the", std::nullopt}});
    ASSERT_TRUE(places.contains("one cell and the"));
    const auto& lines = places.at("one cell and the").lines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].y, 10);
    EXPECT_EQ(lines[1].y, 40);
    // A password field is never searched.
    EXPECT_TRUE(locate(sim, {{"secret password", std::nullopt}}).empty());
}

TEST(InSituLocate, PartsAreWindowsOfWordsLongerThanSevenUnits) {
    EXPECT_TRUE(InSituLocator::parts("two words").empty());
    const auto groups = InSituLocator::parts("Alpha beta gamma to");
    // Windows of 3 and 2 words (n − 1 down to ⌈n ÷ 2⌉), of more than 7 units.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_THAT(groups[0],
                ElementsAre(QStringLiteral("alphabetagamma"), QStringLiteral("betagammato")));
    EXPECT_THAT(groups[1], ElementsAre(QStringLiteral("alphabeta"), QStringLiteral("betagamma")));
    // Only the words that are on screen: the longest window present wins.
    SimulatedInSitu sim;
    sim.loadWindow(window({node("AXStaticText", {10, 10, 300, 16},
                                {{"value", "xx beta gamma to yy alpha beta zz"}})}));
    const auto places = locate(sim, {{"Alpha beta gamma to", std::nullopt}});
    ASSERT_TRUE(places.contains("Alpha beta gamma to"));
}

TEST(InSituLocate, TheChoiceTakesTheNearestBucketThenMatchedThenScore) {
    using C = InSituLocator::Candidate;
    struct Case {
        const char* why;
        std::vector<C> candidates;
        bool hinted;
        std::size_t chosen;
    };
    const std::vector<Case> cases = {
        {"30 pt (bucket 1) beats 50 pt (bucket 2) that matched more",
         {{{}, 3, 50, 20}, {{}, 3, 30, 10}},
         true,
         1},
        {"5 and 20 pt share bucket 0: matched decides", {{{}, 3, 5, 10}, {{}, 3, 20, 12}}, true, 1},
        {"then the score", {{{}, 1, 5, 10}, {{}, 3, 20, 10}}, true, 1},
        {"full ties: the first", {{{}, 3, 5, 10}, {{}, 3, 20, 10}}, true, 0},
        {"without a hint distance does not count", {{{}, 3, 0, 10}, {{}, 1, 0, 11}}, false, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InSituLocator::choose(c.candidates, c.hinted), c.chosen) << c.why;
    }
    EXPECT_EQ(InSituLocator::choose({}, true), std::nullopt);
    EXPECT_EQ(InSituLocator::distance({0, 0, 10, 10}, {10, 10, 5, 5}), 0);
    EXPECT_EQ(InSituLocator::distance({0, 0, 10, 10}, {13, 14, 5, 5}), 5);
    // On screen: the occurrence nearest the hint.
    SimulatedInSitu sim;
    sim.loadWindow(
        window({laidOut("text", "quoted words\n\n\n\n\n\nquoted words", {0, 0, 400, 200})}));
    const auto near = locate(sim, {{"quoted words", Rect{0, 100, 50, 16}}});
    EXPECT_EQ(near.at("quoted words").lines.front().y, 96);
    const auto first = locate(sim, {{"quoted words", std::nullopt}});
    EXPECT_EQ(first.at("quoted words").lines.front().y, 0);
}

TEST(InSituLocate, LineRectanglesOfWrappedLinesAndTheTwelveLineBound) {
    SimulatedInSitu sim;
    std::string many;
    for (int k = 0; k < 14; ++k) {
        many += "line " + std::to_string(k % 10) + "\n";
    }
    sim.loadWindow(
        window({laidOut("three", "one two\nthree four\nfive six", {0, 0, 400, 48}),
                laidOut("many", many, {0, 100, 400, 300}),
                node("AXStaticText", {0, 420, 100, 16}, {{"id", "flat"}, {"value", "abcd"}})}));
    // From "two" to "five": clipped to the range on each line.
    const auto three = InSituLocator::lineRects(Range{4, 19}, sim.element("three"));
    ASSERT_TRUE(three);
    EXPECT_THAT(*three, ElementsAre(Rect{32, 0, 32, 16}, Rect{0, 16, 88, 16}, Rect{0, 32, 32, 16}));
    // Inside one line: one rectangle.
    EXPECT_THAT(*InSituLocator::lineRects(Range{8, 5}, sim.element("three")),
                ElementsAre(Rect{0, 16, 40, 16}));
    // 13 lines: past the line reads' bound, the search over characters gives 12.
    const auto thirteen = InSituLocator::lineRects(Range{0, 7 * 13 - 1}, sim.element("many"));
    ASSERT_TRUE(thirteen);
    EXPECT_EQ(thirteen->size(), 12u);
    EXPECT_EQ(thirteen->front(), (Rect{0, 100, 56, 16}));
    // Without lines: the whole range; a one-character range never splits.
    EXPECT_THAT(*InSituLocator::lineRects(Range{1, 2}, sim.element("flat")),
                ElementsAre(Rect{25, 420, 50, 16}));
    EXPECT_EQ(InSituLocator::lineRects(Range{1, 1}, sim.element("three"))->size(), 1u);
    EXPECT_EQ(InSituLocator::lineRects(Range{0, 0}, sim.element("three")), std::nullopt);
}

TEST(InSituLocate, MergingJoinsRectanglesOnOneLine) {
    EXPECT_THAT(InSituLocator::mergedLines({{50, 10, 40, 16}, {0, 10, 40, 16}}),
                ElementsAre(Rect{0, 10, 90, 16}));
    // Middles 8 pt apart, the smaller height 16: two lines.
    EXPECT_THAT(InSituLocator::mergedLines({{0, 18, 40, 16}, {0, 10, 40, 16}}),
                ElementsAre(Rect{0, 10, 40, 16}, Rect{0, 18, 40, 16}));
    EXPECT_THAT(InSituLocator::mergedLines({{0, 12, 40, 16}, {50, 10, 40, 16}}),
                ElementsAre(Rect{0, 10, 90, 18}));
}
