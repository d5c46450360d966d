// The experiments page's texts: slider values in the user's locale, the Home's share and width,
// the reasoning line, the marked count, the first-run note, and the swipe pad's readout with a
// threshold that is not a finite number.

#include "Torvane/settings/experiments/ExperimentsText.h"

#include <gtest/gtest.h>
#include <limits>

using namespace torvane::settings::experiments;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(ExperimentsText, SliderValuesHaveUpToTwoFractionDigitsInTheLocaleWithTheirUnit) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        double value;
        const char* unit;
        const QLocale& locale;
        const char* shown;
    } cases[] = {
        {0.05, "", english, "0.05"},
        {1.5, "s", english, "1.5 s"},
        {2000, "pt/s", english, "2,000 pt/s"},
        {0.1, "", english, "0.1"},
        {1, "", english, "1"},
        {120, "s", english, "120 s"},
        {2.25, "\u00d7", english, "2.25 \u00d7"},
        {1.999, "", english, "2"},
        {1.5, "s", german, "1,5 s"},
        {6000, "pt/s", german, "6.000 pt/s"},
        {60, "pt", english, "60 pt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sliderText(c.value, QString::fromUtf8(c.unit), c.locale),
                  QString::fromUtf8(c.shown))
            << c.value << " " << c.unit;
    }
}

TEST(ExperimentsText, TheShareIsInWholePercentsAndTheWidthInWholePoints) {
    EXPECT_EQ(percentText(0.5), "50%");
    EXPECT_EQ(percentText(0.9), "90%");
    EXPECT_EQ(percentText(0.2), "20%");
    // Halves go away from zero.
    EXPECT_EQ(percentText(0.125), "13%");
    EXPECT_EQ(pointsText(250), "250 pt");
    EXPECT_EQ(pointsText(412.7), "412 pt");
    EXPECT_EQ(pointsText(400), "400 pt");
    // A stored value that is no number shows no undefined number.
    EXPECT_EQ(pointsText(nan), "0 pt");
}

TEST(ExperimentsText, ReasoningLineMarkedCountAndFirstRunNote) {
    EXPECT_EQ(reasoningLine(std::nullopt), "For the model, shown after the first ask");
    EXPECT_EQ(reasoningLine(std::string("gpt-x")), "For gpt-x");
    EXPECT_EQ(markedCountText(0, 0), "0");
    EXPECT_EQ(markedCountText(3, 1), "3 (1 drawn by the page)");
    struct Case {
        FirstRunState state = FirstRunState::none;
        std::optional<std::int64_t> counted;
        const char* note = "";
    } cases[] = {
        {FirstRunState::seen, 90, "Already chosen or put off."},
        {FirstRunState::due, 90, "Due: it opens the next time Home does."},
        {FirstRunState::none, std::nullopt, "Counted when the app launches, with folders on."},
        {FirstRunState::none, 12, "Not due: the last launch counted 12 chats."},
        {FirstRunState::none, 0, "Not due: the last launch counted 0 chats."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(firstRunDueNote(c.state, c.counted), QString::fromUtf8(c.note));
    }
}

TEST(ExperimentsText, PadReadoutCutsToWholeNumbersAndTakesAThresholdThatIsNoNumberAs2000) {
    struct Case {
        double now = 0;
        std::optional<PadPass> last;
        double threshold = 0;
        const char* shown = "";
    } cases[] = {
        {0, std::nullopt, 2000, "Now 0 pt/s \u00b7 puts away at 2000 pt/s"},
        {2048, PadPass{2048, true}, 2048,
         "Now 2048 pt/s \u00b7 Last through it: 2048 pt/s, put away"},
        {0, PadPass{1999.7, false}, 2000,
         "Now 0 pt/s \u00b7 Last through it: 1999 pt/s, too slow for 2000 pt/s"},
        {12.9, std::nullopt, nan, "Now 12 pt/s \u00b7 puts away at 2000 pt/s"},
        {0, std::nullopt, inf, "Now 0 pt/s \u00b7 puts away at 2000 pt/s"},
        {0, PadPass{10, false}, -inf,
         "Now 0 pt/s \u00b7 Last through it: 10 pt/s, too slow for 2000 pt/s"},
        // Beyond a 64-bit number: held at its end, never undefined.
        {0, std::nullopt, 1e30, "Now 0 pt/s \u00b7 puts away at 9200000000000000000 pt/s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(padReading(c.now, c.last, c.threshold), QString::fromUtf8(c.shown)) << c.shown;
    }
    EXPECT_EQ(judgedSpeed(nan), 2000);
    EXPECT_EQ(judgedSpeed(inf), 2000);
    EXPECT_EQ(judgedSpeed(-inf), 2000);
    EXPECT_EQ(judgedSpeed(3100), 3100);
}

} // namespace
