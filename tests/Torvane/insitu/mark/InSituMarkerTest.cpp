// Marking passes over the simulated desktop: what is sent and drawn, the pass's checks between
// its awaits, its outcomes and logs, the windows held back before anything is read, and marks
// brought back, put away, restored and forgotten.

#include "Torvane/insitu/overlay/InSituPanel.h"
#include "platform/apps/SensitiveApps.h"
#include "tests/Torvane/insitu/mark/InSituMarkerHarness.h"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <array>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace torvane;
using namespace torvane::insitu;
using namespace torvane::insitu::simulated;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

struct MarkerTest : ::testing::Test, MarkerHarness {
    ~MarkerTest() override { platform::apps::setUserExclusions({}); }
};

} // namespace

TEST_F(MarkerTest, APassSendsTheWindowAndDrawsTheMarkOnTheQuotedWords) {
    load({"Meeting moved to Thursday", "Please send the quarterly report"});
    answers = {answer({suggestion("s1", 1, "quarterly report")})};
    pass();
    ASSERT_EQ(asked.size(), 1u);
    const auto& input = asked[0].input;
    ASSERT_EQ(input.elements.size(), 2u);
    EXPECT_EQ(input.elements[1].text, "Please send the quarterly report");
    EXPECT_EQ(input.why, "ambient: the window changed");
    ASSERT_TRUE(asked[0].keep && asked[0].keep->screenshot);
    EXPECT_THAT(markedIDs(), ElementsAre("s1"));
    EXPECT_EQ(justInTime.marked()[0].anchor, "Please send the quarterly report");
    EXPECT_EQ(justInTime.window(), windowNumber);
    // The words' own lines, from "quarterly" on (character 16 of the second text, 8 pt each).
    const auto placed = overlay->placedLines();
    ASSERT_EQ(placed.count("s1"), 1u);
    ASSERT_EQ(placed.at("s1").size(), 1u);
    EXPECT_EQ(placed.at("s1")[0], QRectF(20 + 16 * 8, 40, 16 * 8, 16));
    // The follower is handed the whole anchor made for the words: the words it checks are still
    // there and the element's ancestry it finds them again by.
    ASSERT_EQ(follower->anchors().count("s1"), 1u);
    EXPECT_EQ(follower->anchors().at("s1").words(), InSituAnchor::flat("quarterly report"));
    EXPECT_FALSE(follower->anchors().at("s1").ancestry().empty());
    EXPECT_EQ(justInTime.diagnostics().screen, "Editor \u00b7 1 mark");
    EXPECT_EQ(justInTime.diagnostics().text,
              "[0] Meeting moved to Thursday\n[1] Please send the quarterly report");
    EXPECT_EQ(marker->asking(), std::nullopt);
    const auto log = logs();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].at("outcome").as_string(), "marked: 1 on screen or kept out of view");
    EXPECT_THAT(placements(log[0]), ElementsAre("placed"));
    EXPECT_EQ(log[0].at("screenshot").as_string(), "3\u00d72, 0 KB");
    EXPECT_EQ(log[0].at("source").as_string(), "Accessibility");
}

TEST_F(MarkerTest, TheOutlineOfWhatWasSentIsKeptOnlyInDeveloperMode) {
    load({"Meeting moved to Thursday"});
    pass();
    EXPECT_EQ(justInTime.diagnostics().text, "[0] Meeting moved to Thursday");
    // Outside developer mode no file reads it back: the next pass builds none and drops the last,
    // which holds another app's text.
    InSituDebug::setDeveloperMode(false);
    pass();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(justInTime.diagnostics().text, std::nullopt);
    InSituDebug::setDeveloperMode(true);
    pass();
    EXPECT_EQ(justInTime.diagnostics().text, "[0] Meeting moved to Thursday");
}

TEST_F(MarkerTest, NoMarkIsTheScreenLinesPlural) {
    load({"Nothing to see"});
    pass();
    EXPECT_EQ(justInTime.diagnostics().screen, "Editor \u00b7 0 marks");
    EXPECT_THAT(outcomes(), ElementsAre("marked: 0 on screen or kept out of view"));
}

TEST_F(MarkerTest, OfTwoPassesBackToBackOnlyTheSecondReportsAndAskingHoldsItsLabel) {
    load({"Please send the quarterly report"});
    Gate first;
    holding = &first;
    // Both answers are held back; the first is let go first.
    answers = {answer({suggestion("old", 0, "quarterly report")}),
               answer({suggestion("new", 0, "send the")})};
    bool firstDone = false;
    auto one =
        noteDone(marker->mark(app(), "first", "ambient: the window changed", false), &firstDone);
    runLoopUntil([&] { return asked.size() == 1; });
    EXPECT_EQ(marker->asking(), "first");
    Gate second;
    holding = &second;
    bool secondDone = false;
    auto two =
        noteDone(marker->mark(app(), "second", "ambient: the window changed", false), &secondDone);
    runLoopUntil([&] { return asked.size() == 2; });
    EXPECT_EQ(marker->asking(), "second");
    first.release();
    runLoopUntil([&] { return firstDone; });
    EXPECT_EQ(marker->asking(), "second");
    EXPECT_TRUE(markedIDs().empty());
    second.release();
    runLoopUntil([&] { return secondDone; });
    EXPECT_EQ(marker->asking(), std::nullopt);
    EXPECT_THAT(markedIDs(), ElementsAre("new"));
    EXPECT_THAT(outcomes(), ::testing::UnorderedElementsAre(
                                InSituAskLog::dropped, "marked: 1 on screen or kept out of view"));
}

TEST_F(MarkerTest, AnElementOutsideWhatWasSentIsNotDrawnAndTheOthersAre) {
    std::vector<std::string> texts;
    texts.reserve(300);
    for (int i = 0; i < 300; ++i) {
        texts.push_back("line number " + std::to_string(i));
    }
    load(texts, 0);
    answers = {answer({suggestion("far", 300, "line"), suggestion("near", 2, "number 2"),
                       suggestion("blank", 1, " \t ")})};
    pass();
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_EQ(asked[0].input.elements.size(), 300u);
    EXPECT_THAT(markedIDs(), ElementsAre("near"));
    const auto log = logs();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(placements(log[0]),
                ElementsAre("not drawn: element 300 isn't among the 300 sent", "placed",
                            "not drawn: its quote has no words (element 1)"));
}

TEST_F(MarkerTest, AMarkKeepsItsPiecesTextAsSentAndALaterPassFindsItsPieceByThatText) {
    // A piece of 700 characters is sent cut to 600 and "…"; a short one whole.
    const std::string long_ = "Opening words " + std::string(686, 'x');
    load({"Please send the quarterly report", long_});
    answers = {answer(
        {suggestion("short", 0, "quarterly report"), suggestion("long", 1, "Opening words")})};
    pass();
    ASSERT_EQ(asked.size(), 1u);
    const auto& sent = asked[0].input.elements;
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].text, "Opening words " + std::string(586, 'x') + "\u2026");
    ASSERT_THAT(markedIDs(), ElementsAre("short", "long"));
    EXPECT_EQ(justInTime.marked()[0].anchor, "Please send the quarterly report");
    EXPECT_EQ(justInTime.marked()[1].anchor, sent[1].text);
    // Without their anchors the next pass tells the host which piece each mark is on by the
    // text that was sent.
    follower->release("short");
    follower->release("long");
    answers = {answer({})};
    pass();
    ASSERT_EQ(asked.size(), 2u);
    ASSERT_TRUE(asked[1].input.marked);
    const auto& marked = *asked[1].input.marked;
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_EQ(marked[0].id, "short");
    EXPECT_EQ(marked[0].element, std::optional<std::int64_t>(0));
    EXPECT_EQ(marked[1].id, "long");
    EXPECT_EQ(marked[1].element, std::optional<std::int64_t>(1));
}

TEST_F(MarkerTest, ALaterPassFindsAFollowedMarksPieceByItsElementNotItsText) {
    // A later pass tells the host the piece each followed mark is on by the mark's element, also
    // once the texts have changed so that another piece holds a mark's text as it was sent.
    load({"Alpha words", "Beta words", "Gamma words"});
    answers = {answer({suggestion("beta", 1, "Beta"), suggestion("gamma", 2, "Gamma")})};
    pass();
    ASSERT_THAT(markedIDs(), ElementsAre("beta", "gamma"));
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"as read", [] {}},
        {"texts changed",
         [this] {
             setText(0, "Gamma words");
             setText(1, "Beta words, and more");
             setText(2, "Beta words");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        answers = {answer({})};
        pass();
        ASSERT_TRUE(asked.back().input.marked);
        const auto& marked = *asked.back().input.marked;
        ASSERT_EQ(marked.size(), 2u);
        EXPECT_EQ(marked[0].id, "beta");
        EXPECT_EQ(marked[0].element, std::optional<std::int64_t>(1));
        EXPECT_EQ(marked[1].id, "gamma");
        EXPECT_EQ(marked[1].element, std::optional<std::int64_t>(2));
    }
}

TEST_F(MarkerTest, ALaterPassTellsTheDeveloperWhichPiecesItsMarksAreOn) {
    // In developer mode the outline of what was sent and the ask's log say which pieces the
    // marks kept are on, as the host is told.
    load({"Alpha words", "Beta words", "Gamma words"});
    answers = {answer({suggestion("beta", 1, "Beta"), suggestion("gamma", 2, "Gamma")})};
    pass();
    answers = {answer({})};
    pass();
    EXPECT_EQ(justInTime.diagnostics().text,
              "[0] Alpha words\n[1] (marked) Beta words\n[2] (marked) Gamma words");
    const auto log = logs();
    ASSERT_EQ(log.size(), 2u);
    std::vector<std::pair<std::string, std::int64_t>> marked;
    for (const auto& m : log[1].at("marked").as_array()) {
        marked.emplace_back(m.at("id").as_string(), m.at("element").as_int64());
    }
    EXPECT_THAT(marked, ElementsAre(std::pair<std::string, std::int64_t>("beta", 1),
                                    std::pair<std::string, std::int64_t>("gamma", 2)));
    std::vector<bool> flagged;
    for (const auto& e : log[1].at("elements").as_array()) {
        flagged.push_back(e.at("marked").as_bool());
    }
    EXPECT_THAT(flagged, ElementsAre(false, true, true));
}

TEST_F(MarkerTest, AMarkDismissedWhileTheHostAnswersIsNotReportedAndItsAnchorGoes) {
    load({"Please send the quarterly report", "Meeting moved to Thursday"});
    answers = {answer({suggestion("a", 0, "quarterly report")})};
    pass();
    ASSERT_THAT(markedIDs(), ElementsAre("a"));
    Gate gate;
    holding = &gate;
    answers = {answer({suggestion("b", 1, "Thursday")})};
    bool done = false;
    auto running =
        noteDone(marker->mark(app(), "7 Doc", "ambient: the window changed", false), &done);
    runLoopUntil([&] { return asked.size() == 2; });
    justInTime.remove("a");
    gate.release();
    runLoopUntil([&] { return done; });
    EXPECT_THAT(markedIDs(), ElementsAre("b"));
    EXPECT_EQ(follower->anchors().count("a"), 0u);
    EXPECT_EQ(overlay->placedLines().count("a"), 0u);
}

TEST_F(MarkerTest, ASkippedOrFailedAskLeavesTheMarksAsTheyWere) {
    load({"Please send the quarterly report"});
    answers = {answer({suggestion("a", 0, "quarterly report")})};
    pass();
    auto skipped = answer({suggestion("b", 0, "send")});
    skipped.skipped = contracts::JustInTimeSkip::paused;
    answers = {skipped};
    pass();
    EXPECT_THAT(markedIDs(), ElementsAre("a"));
    EXPECT_EQ(overlay->placedLines().count("a"), 1u);
    fails = "The host went away.";
    pass();
    EXPECT_THAT(markedIDs(), ElementsAre("a"));
    EXPECT_THAT(outcomes(), ElementsAre("marked: 1 on screen or kept out of view",
                                        "not asked: Torvane is paused; marks left as they were",
                                        "failed: The host went away."));
}

TEST_F(MarkerTest, AnExcludedOrPausedAppIsNeverReadPicturedOrSent) {
    load({"Private words"});
    struct Case {
        const char* name;
        std::function<void(MarkerTest&)> hold;
        std::string outcome;
    };
    const std::vector<Case> cases{
        {"excluded",
         [](MarkerTest&) {
             platform::apps::setUserExclusions({{"org.example.Editor"}, {}});
         },
         "not asked: a privacy exclusion holds the window back; marks left as they were"},
        {"paused", [](MarkerTest& t) { t.paused = true; },
         "not asked: Torvane is paused; marks left as they were"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.hold(*this);
        sim.accessibility.resetCallCounts();
        pass();
        EXPECT_EQ(sim.accessibility.calls().total(), 0);
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(outcomes().back(), c.outcome);
        paused = false;
        platform::apps::setUserExclusions({});
    }
}

TEST_F(MarkerTest, AnAskClosedWithAmbientMarksOffMarksNothing) {
    load({"Please send the quarterly report"});
    marks.setIsOn(false);
    pass();
    EXPECT_TRUE(asked.empty());
    EXPECT_THAT(outcomes(), ElementsAre("not asked: Ask closed first"));
}

TEST_F(MarkerTest, OfTwelveMarksPutAwayTheTwoOldestAreReleased) {
    load({"Please send the quarterly report"});
    std::vector<contracts::JustInTimeSuggestion> list;
    list.reserve(12);
    for (int i = 0; i < 12; ++i) {
        list.push_back(suggestion("m" + std::to_string(i), 0, "quarterly report"));
    }
    answers = {answer(list)};
    pass();
    ASSERT_EQ(markedIDs().size(), 12u);
    // The words go: every refind fails and puts its mark away.
    setText(0, "Something else entirely");
    for (int i = 0; i < 12; ++i) {
        follower->onMoved("m" + std::to_string(i), std::nullopt);
    }
    runLoopUntil([&] { return marker->putAway().size() == 12; });
    answers = {answer({})};
    pass();
    auto ids = markedIDs();
    ASSERT_EQ(ids.size(), 10u);
    EXPECT_EQ(ids.front(), "m2");
    EXPECT_EQ(follower->anchors().count("m0"), 0u);
    const auto log = logs().back();
    EXPECT_EQ(log.at("keptOutOfView").as_array().size(), 10u);
    EXPECT_EQ(log.at("keptOutOfView").as_array().front().as_string(), "m2");
}

TEST_F(MarkerTest, AMarkPutAwayComesBackWhenItsWordsShowAgain) {
    load({"Please send the quarterly report"});
    answers = {answer({suggestion("a", 0, "quarterly report")})};
    pass();
    setText(0, "Something else entirely");
    follower->onMoved("a", std::nullopt);
    runLoopUntil([&] { return marker->putAway().count("a") > 0; });
    setText(0, "Please send the quarterly report");
    answers = {answer({})};
    pass();
    EXPECT_TRUE(marker->putAway().empty());
    EXPECT_THAT(markedIDs(), ElementsAre("a"));
    EXPECT_THAT(placements(logs().back()), ElementsAre("found again on screen, put back"));
}

TEST_F(MarkerTest, ARefindOvertakenByAForgetPutsNothingAway) {
    load({"Please send the quarterly report"});
    answers = {answer({suggestion("a", 0, "quarterly report")})};
    pass();
    setText(0, "Something else entirely");
    follower->onMoved("a", std::nullopt);
    // A forget raises the generation before the refind's reading returns.
    const auto before = marker->generation();
    marker->forget();
    EXPECT_GT(marker->generation(), before);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    EXPECT_TRUE(marker->putAway().empty());
}

TEST_F(MarkerTest, ARefindOvertakenByANewerPassPutsItsMarkAwayTillItsWordsShowAgain) {
    load({"Please send the quarterly report"});
    answers = {answer({suggestion("a", 0, "quarterly report")})};
    pass();
    setText(0, "Something else entirely");
    // The text queue is held, so that the refind's read is still out when a newer pass begins
    // (the pass finds the window on the other queue and raises the generation before it reads).
    std::promise<void> holding;
    std::promise<void> letGo;
    std::thread holder([this, &holding, released = letGo.get_future().share()] {
        sim.text->runAndWait([&](const platform::ax::Accessibility*) {
            holding.set_value();
            released.wait();
        });
    });
    holding.get_future().wait();
    // As the follower does when the words under the anchor changed: it lets the mark go first.
    follower->release("a");
    follower->onMoved("a", std::nullopt);
    const auto before = marker->generation();
    answers = {answer({})};
    auto newer = marker->mark(app(), "7 Doc", "ambient: the window changed", false);
    runLoopUntil([&] { return marker->generation() > before; });
    letGo.set_value();
    holder.join();
    finish(std::move(newer));
    // The mark is neither drawn nor followed, but put away, not left listed for nothing to find.
    runLoopUntil([&] { return marker->putAway().count("a") > 0; });
    EXPECT_THAT(markedIDs(), ElementsAre("a"));
    EXPECT_EQ(follower->anchors().count("a"), 0u);
    EXPECT_EQ(overlay->placedLines().count("a"), 0u);
    EXPECT_THAT(justInTime.diagnostics().events, Contains(HasSubstr("a newer pass began")));
    // Its words back, the next pass draws it again.
    setText(0, "Please send the quarterly report");
    pass();
    EXPECT_TRUE(marker->putAway().empty());
    EXPECT_EQ(follower->anchors().count("a"), 1u);
    EXPECT_THAT(placements(logs().back()), ElementsAre("found again on screen, put back"));
}

TEST_F(MarkerTest, AMarkPutAwayThatAPassPlacesAgainIsPutAwayNoMore) {
    load({"Please send the report"});
    answers = {answer({suggestion("a", 0, "report")})};
    pass();
    setText(0, "Something else entirely");
    follower->onMoved("a", std::nullopt);
    runLoopUntil([&] { return marker->putAway().count("a") > 0; });
    // A short quote in a text of other words is not looked for among the marks put away; the
    // host answers it again, and the pass places it.
    setText(0, "Send the report now");
    pass();
    EXPECT_EQ(follower->anchors().count("a"), 1u);
    EXPECT_EQ(overlay->placedLines().count("a"), 1u);
    EXPECT_TRUE(marker->putAway().empty());
}

TEST_F(MarkerTest, EachMarkIsReportedWithTheWholeSuggestionThatPlacedIt) {
    // A mark an earlier pass placed and this one leaves is kept as it was; one answered again
    // takes its new suggestion; of two suggestions with one id in an answer the later is kept.
    load({"Alpha words", "Beta words", "Gamma words"});
    const auto alpha = suggestion("alpha", 0, "Alpha");
    auto beta = suggestion("beta", 1, "Beta");
    answers = {answer({alpha, beta})};
    pass();
    ASSERT_THAT(markedIDs(), ElementsAre("alpha", "beta"));
    beta.title = "Beta again";
    beta.message = "Answer it again.";
    auto gammaFirst = suggestion("gamma", 2, "Gamma");
    auto gammaLater = gammaFirst;
    gammaLater.shortLabel = "Later label";
    gammaLater.title = "Later title";
    answers = {answer({beta, gammaFirst, gammaLater})};
    pass();
    ASSERT_THAT(markedIDs(), ElementsAre("alpha", "beta", "gamma"));
    const auto& marked = justInTime.marked();
    EXPECT_EQ(marked[0].suggestion, alpha);
    EXPECT_EQ(marked[0].anchor, "Alpha words");
    EXPECT_EQ(marked[1].suggestion, beta);
    EXPECT_EQ(marked[1].anchor, "Beta words");
    EXPECT_EQ(marked[2].suggestion, gammaLater);
    EXPECT_EQ(marked[2].anchor, "Gamma words");
}

TEST_F(MarkerTest, RestoringThreeMarksOfWhichTwoMatchKeepsTheTwo) {
    load({"Please send the quarterly report", "Meeting moved to Thursday"});
    std::vector<suggestions::JustInTimeModel::Marked> remembered{
        {suggestion("a", 0, "quarterly report"), "Please send the quarterly report", false},
        {suggestion("b", 1, "Meeting moved to Thursday"), "Meeting moved to Thursday", false},
        {suggestion("c", 0, "words long gone from here"), "gone", false},
        {suggestion("p", 0, "quarterly report"), "x", true}};
    finish(marker->restore(remembered, app()));
    EXPECT_THAT(markedIDs(), ElementsAre("a", "b"));
    EXPECT_TRUE(asked.empty());
    std::ifstream in(InSituDebug::directory() / "ambient.jsonl");
    std::string line;
    std::string last;
    while (std::getline(in, line)) {
        last = line;
    }
    const auto note = json::parse(last).as_object();
    EXPECT_EQ(note.at("what").as_string(), "marks put back");
    EXPECT_EQ(note.at("back").as_int64(), 2);
    EXPECT_EQ(note.at("of").as_int64(), 4);
}

TEST_F(MarkerTest, ForgettingDropsEveryMark) {
    load({"Please send the quarterly report"});
    answers = {answer({suggestion("a", 0, "quarterly report")})};
    pass();
    marker->forget();
    EXPECT_TRUE(markedIDs().empty());
    EXPECT_TRUE(overlay->placedLines().empty());
    EXPECT_TRUE(follower->anchors().empty());
    EXPECT_EQ(overlay->target(), std::nullopt);
}

TEST_F(MarkerTest, APassLocatesEveryMarksWordsInOneWalkOfTheWindow) {
    // 120 texts, every tenth with the same words; one pass marks one of them, another all
    // twelve, so that each mark's place hangs on its own text.
    std::vector<std::string> texts;
    texts.reserve(120);
    for (int i = 0; i < 120; ++i) {
        texts.push_back("Text " + std::to_string(i) +
                        (i % 10 == 0 ? " asks for the quarterly report" : " is about the weather"));
    }
    load(texts);
    // The overlay lays its marks out as often for twelve as for one: they are placed together.
    int renders = 0;
    QObject::connect(overlay.get(), &InSituOverlay::rendered, [&] { ++renders; });
    answers = {answer({suggestion("s0", 0, "quarterly report")})};
    sim.accessibility.resetCallCounts();
    pass();
    const auto one = sim.accessibility.calls();
    const int rendersForOne = std::exchange(renders, 0);
    std::vector<contracts::JustInTimeSuggestion> twelve;
    twelve.reserve(12);
    for (int i = 0; i < 12; ++i) {
        twelve.push_back(
            suggestion("s" + std::to_string(i), std::int64_t(i) * 10, "quarterly report"));
    }
    answers = {answer(twelve)};
    marker->forget();
    sim.accessibility.resetCallCounts();
    renders = 0;
    pass();
    const auto many = sim.accessibility.calls();
    // The window's elements are read as often for twelve marks as for one.
    EXPECT_EQ(many.severalElements, one.severalElements);
    EXPECT_EQ(many.elementsRead, one.elementsRead);
    EXPECT_EQ(renders, rendersForOne);
    ASSERT_EQ(markedIDs().size(), 12u);
    EXPECT_EQ(follower->anchors().size(), 12u);
    const auto placed = overlay->placedLines();
    for (int i = 0; i < 12; ++i) {
        const auto& lines = placed.at("s" + std::to_string(i));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].top(), 20 + 20 * (i * 10)) << "s" << i;
    }
}

// Marks forgotten and a pass over the window again, with suggestions of other ids: the notes
// that went leave their windows to the new ones, so the second pass makes no window for its notes
// (only its display's canvas).
TEST_F(MarkerTest, APassAfterTheMarksWereForgottenMakesNoNewWindowForItsNotes) {
    std::vector<std::string> texts;
    texts.reserve(8);
    for (int i = 0; i < 8; ++i) {
        texts.push_back("Text " + std::to_string(i) + " asks for report number " +
                        std::to_string(i));
    }
    load(texts);
    const auto ask = [&](const std::string& prefix) {
        std::vector<contracts::JustInTimeSuggestion> list;
        list.reserve(5);
        for (int i = 0; i < 5; ++i) {
            list.push_back(suggestion(prefix + std::to_string(i), std::int64_t(i),
                                      "report number " + std::to_string(i)));
        }
        answers = {answer(list)};
    };
    ask("first");
    pass();
    ASSERT_EQ(markedIDs().size(), 5u);
    ASSERT_EQ(overlay->notes().size(), 5u);
    std::set<QWindow*> first;
    for (const auto& [id, note] : overlay->notes()) {
        first.insert(note.get());
    }
    marker->forget();
    QCoreApplication::processEvents();
    const auto windows = QGuiApplication::allWindows().size();
    ask("second");
    pass();
    ASSERT_EQ(overlay->notes().size(), 5u);
    for (const auto& [id, note] : overlay->notes()) {
        EXPECT_TRUE(first.count(note.get())) << id << " got a window of its own";
    }
    EXPECT_EQ(QGuiApplication::allWindows().size(), windows + overlay->canvases().size())
        << "the pass made its canvas alone";
}

// The overlay's marks as the follower takes them: lent in the follower's order in the display
// server's pixels, kept as the follower moved and reshaped them while the overlay keeps them in
// points, and read again when something else places or removes marks. Also run at the screen's
// scale 1.5 (torvane_insitu_mark_test_zoom15).
TEST_F(MarkerTest, TheOverlaysMarksAreLentInTheFollowersOrderAndKeptAsTheFollowerMovedThem) {
    namespace windows = platform::windows;
    using Lines = InSituFollower::Lines;
    const auto scales = windows::applicationScreenScales();
    const bool unscaled = std::all_of(scales.begin(), scales.end(),
                                      [](const auto& screen) { return screen.ratio == 1; });
    auto exactly = [](const Lines& lines) {
        std::vector<std::array<double, 4>> out;
        for (const auto& r : lines) {
            out.push_back({r.x(), r.y(), r.width(), r.height()});
        }
        return out;
    };
    // The lines in pixels as the follower reads words (at a scale of 1, the very points).
    auto inPixels = [&](Lines points) {
        if (!unscaled) {
            for (auto& line : points) {
                line = windows::pixelsFromPoints(line, scales);
            }
        }
        return points;
    };
    auto expectNear = [](const Lines& a, const Lines& b, const char* what) {
        ASSERT_EQ(a.size(), b.size()) << what;
        for (std::size_t k = 0; k < a.size(); ++k) {
            EXPECT_NEAR(a[k].x(), b[k].x(), 1e-9) << what;
            EXPECT_NEAR(a[k].y(), b[k].y(), 1e-9) << what;
            EXPECT_NEAR(a[k].width(), b[k].width(), 1e-9) << what;
            EXPECT_NEAR(a[k].height(), b[k].height(), 1e-9) << what;
        }
    };
    const Lines a{{100, 50, 40, 10}};
    const Lines b{{200, 80, 60, 10}, {200, 90, 30, 10}};
    overlay->place({{"a", a}, {"b", b}});
    auto& marks = *overlayMarks;
    const std::vector<InSituFollower::ID> order{"a", "b", "c"};
    const auto lent = marks.lend(order, 1);
    ASSERT_EQ(lent.size(), 3u);
    ASSERT_TRUE(lent[0] && lent[1]);
    EXPECT_EQ(lent[2], nullptr);
    EXPECT_EQ(exactly(*lent[0]), exactly(inPixels(a)));
    EXPECT_EQ(exactly(*lent[1]), exactly(inPixels(b)));
    EXPECT_EQ(&marks.placedLines().at("a"), lent[0]);

    // A move and a new shape, in pixels: the lend keeps its place and holds the lines as the
    // follower worked them out; the overlay has them in points.
    std::vector<InSituFollower::Handed> handed(2);
    handed[0].index = 0;
    handed[0].by = {3.25, -1.5};
    handed[1].index = 1;
    handed[1].reshaped = true;
    handed[1].lines = {{300.5, 120.25, 50, 12}};
    marks.hand(handed);
    const auto after = marks.lend(order, 1);
    EXPECT_EQ(after, lent);
    auto moved = inPixels(a);
    InSituFollower::moved(moved, handed[0].by);
    EXPECT_EQ(exactly(*after[0]), exactly(moved));
    EXPECT_EQ(exactly(*after[1]), exactly(handed[1].lines));
    expectNear(inPixels(overlay->places().at("a")), moved, "a moved");
    expectNear(inPixels(overlay->places().at("b")), handed[1].lines, "b reshaped");

    // Something else places "c" and removes "a": the marks are read again.
    overlay->place("c", {{400, 300, 20, 10}});
    overlay->remove("a");
    const auto again = marks.lend(order, 1);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0], nullptr);
    ASSERT_TRUE(again[1] && again[2]);
    expectNear(*again[1], handed[1].lines, "b read again");
    EXPECT_EQ(exactly(*again[2]), exactly(inPixels({{400, 300, 20, 10}})));
    EXPECT_EQ(marks.placedLines().count("a"), 0u);
    // The follower's order changed: lent in the new one.
    const auto fewer = marks.lend({"c"}, 2);
    ASSERT_EQ(fewer.size(), 1u);
    EXPECT_EQ(fewer[0], again[2]);
}
