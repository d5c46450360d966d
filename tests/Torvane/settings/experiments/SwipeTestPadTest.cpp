// The swipe test pad on hand-moved time: passes judged by their fastest sample against the
// threshold (equal counts), the put-away and its return 1.2 s later, a pass that leaves the
// targets or the pad, a jump over the mark between two samples, the speed falling back after
// 0.12 s at rest, and a stored threshold that is not a finite number.

#include "Torvane/settings/experiments/SwipeTestPad.h"

#include <QSignalSpy>
#include <chrono>
#include <gtest/gtest.h>
#include <limits>

using namespace torvane;
using namespace torvane::settings::experiments;

namespace {

class SwipeTestPadTest : public ::testing::Test {
protected:
    SwipeTestPadTest() {
        pad.setTimers(timers);
        // A pad 400 x 120 with a text of 100 x 16 and a note of 60 x 26: the mark stands at
        // (113, 52, 100, 16), its targets 110 to 216 across and 51 to 69 down; the note at
        // (227, 47, 60, 26).
        pad.lay(400, 120, 100, 16, QSizeF(60, 26));
    }
    // Moves the clock on by `seconds` and samples the pointer at (x, y).
    void sample(double seconds, double x, double y = 60) {
        timers->advance(std::chrono::duration_cast<runtime::TimerSource::Duration>(
            std::chrono::duration<double>(seconds)));
        pad.moved(x, y);
    }
    void wait(double seconds) {
        timers->advance(std::chrono::duration_cast<runtime::TimerSource::Duration>(
            std::chrono::duration<double>(seconds)));
    }

    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    SwipeTestPad pad;
};

TEST_F(SwipeTestPadTest, LaysTheTextAndNoteOutAsOneCentredRow) {
    EXPECT_EQ(pad.mark(), QRectF(113, 52, 100, 16));
    EXPECT_EQ(pad.note(), QRectF(227, 47, 60, 26));
    // The text's size is rounded up; the row is centred on the unrounded width.
    pad.lay(400, 120, 99.5, 15.2, QSizeF(60, 26));
    EXPECT_EQ(pad.mark(), QRectF(113.25, 52.4, 100, 16));
}

TEST_F(SwipeTestPadTest, TheFirstSampleHasNoSpeedAndStartsNoPassEvenOnTheMark) {
    sample(0, 150);
    EXPECT_EQ(pad.now(), 0);
    EXPECT_FALSE(pad.crossing());
    EXPECT_FALSE(pad.last());
    EXPECT_EQ(pad.reading(), "Now 0 pt/s \u00b7 puts away at 2000 pt/s");
}

TEST_F(SwipeTestPadTest, APassAtTheThresholdPutsTheMarkAwayUntil1Point2SecondsLater) {
    pad.setSpeed(2048);
    QSignalSpy gone(&pad, &SwipeTestPad::goneChanged);
    sample(0, 50);
    // 128 pt in 1/16 s: exactly 2048 pt/s, through the mark.
    sample(0.0625, 178);
    EXPECT_EQ(pad.now(), 2048);
    EXPECT_TRUE(pad.reaches()) << "the fill is green at equality";
    ASSERT_TRUE(pad.gone());
    EXPECT_EQ(pad.reading(), "Now 2048 pt/s \u00b7 Last through it: 2048 pt/s, put away");
    EXPECT_TRUE(pad.lastPutAway());
    // While it is away, passes are not judged and the put-away stays.
    sample(0.05, 300);
    sample(0.05, 100);
    EXPECT_TRUE(pad.last()->putAway);
    EXPECT_FALSE(pad.crossing());
    wait(1.2 - 0.1 - 0.001);
    EXPECT_TRUE(pad.gone());
    wait(0.002);
    EXPECT_FALSE(pad.gone());
    EXPECT_EQ(gone.count(), 2);
}

TEST_F(SwipeTestPadTest, ASlowPassIsReportedWithItsFastestSpeedWhenItLeavesTheTargets) {
    sample(0, 60);
    // 124.98125 pt in 1/16 s: 1999.7 pt/s, into the mark.
    sample(0.0625, 184.98125);
    EXPECT_FALSE(pad.gone());
    ASSERT_TRUE(pad.crossing());
    EXPECT_NEAR(*pad.crossing(), 1999.7, 1e-6);
    // Slowly out of the mark, then a sample wholly off the targets: the pass is over.
    sample(0.07, 184.98125, 100);
    EXPECT_TRUE(pad.crossing());
    sample(0.07, 184.98125, 110);
    ASSERT_TRUE(pad.last());
    EXPECT_FALSE(pad.last()->putAway);
    EXPECT_NEAR(pad.last()->speed, 1999.7, 1e-6);
    EXPECT_FALSE(pad.crossing());
    EXPECT_TRUE(pad.reading().endsWith("Last through it: 1999 pt/s, too slow for 2000 pt/s"))
        << pad.reading().toStdString();
}

TEST_F(SwipeTestPadTest, LeavingMidPassEndsItAsTooSlowWithNowAtZeroAndAnEmptyMeter) {
    sample(0, 60);
    sample(0.0625, 160);
    ASSERT_TRUE(pad.crossing());
    EXPECT_GT(pad.now(), 0);
    pad.stopped();
    EXPECT_EQ(pad.now(), 0);
    ASSERT_TRUE(pad.last());
    EXPECT_FALSE(pad.last()->putAway);
    EXPECT_FALSE(pad.crossing());
    // The next entry begins without a speed.
    sample(0.01, 150);
    EXPECT_EQ(pad.now(), 0);
    EXPECT_FALSE(pad.crossing());
}

TEST_F(SwipeTestPadTest, AJumpOverTheMarkBetweenTwoSamplesIsJudged) {
    pad.setSpeed(2048);
    sample(0, 50);
    // From left of the mark to the gap before the note: both samples off the targets.
    sample(0.0625, 222);
    EXPECT_TRUE(pad.gone());
    EXPECT_TRUE(pad.last()->putAway);
}

TEST_F(SwipeTestPadTest, APassThatTouchesOnlyTheNoteCounts) {
    sample(0, 227, 20);
    // Straight down through the note, off the mark, fast.
    sample(0.02, 227, 80);
    EXPECT_TRUE(pad.gone());
}

TEST_F(SwipeTestPadTest, RestingFor012SecondsSetsNowToZeroButLeavesThePassOpen) {
    sample(0, 60);
    sample(0.0625, 150);
    ASSERT_TRUE(pad.crossing());
    const double fastest = *pad.crossing();
    wait(0.12);
    EXPECT_EQ(pad.now(), 0);
    EXPECT_TRUE(pad.crossing());
    // Only the latest sample's wait resets: a newer sample moves it on.
    sample(0.01, 151);
    wait(0.11);
    EXPECT_EQ(pad.now(), 0) << "the first sample after the rest has no speed";
    // The next sample, off the targets, ends the pass with its earlier speed.
    sample(0.2, 151, 100);
    ASSERT_TRUE(pad.last());
    EXPECT_EQ(pad.last()->speed, fastest);
    EXPECT_FALSE(pad.last()->putAway);
}

TEST_F(SwipeTestPadTest, AThresholdThatIsNoNumberJudgesReadsAndTicksAt2000) {
    for (const double stored :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        SwipeTestPad p;
        p.setTimers(timers);
        p.lay(400, 120, 100, 16, QSizeF(60, 26));
        p.setSpeed(stored);
        EXPECT_EQ(p.threshold(), 2000);
        EXPECT_DOUBLE_EQ(p.tick(), 2000.0 / 6000);
        EXPECT_EQ(p.reading(), "Now 0 pt/s \u00b7 puts away at 2000 pt/s");
        // 2048 pt/s passes the default threshold.
        timers->advance(std::chrono::seconds(1));
        p.moved(50, 60);
        timers->advance(std::chrono::microseconds(62500));
        p.moved(178, 60);
        EXPECT_TRUE(p.gone()) << stored;
        timers->advance(std::chrono::seconds(2));
    }
}

TEST_F(SwipeTestPadTest, TheBarFillsAtSixThousandAndTheTickStopsAtItsEnd) {
    pad.setSpeed(8000);
    EXPECT_EQ(pad.tick(), 1);
    sample(0, 0, 110);
    sample(0.02, 200, 110);
    EXPECT_EQ(pad.now(), 10000);
    EXPECT_EQ(pad.fill(), 1);
    EXPECT_TRUE(pad.reaches());
}

} // namespace
