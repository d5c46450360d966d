// The pointer icon's sizes, measured with the font it draws in, and its turns between the caption
// and the reminder on a manual clock.

#include "Torvane/overlays/pointer/CursorAdaptiveIcon.h"

#include "Torvane/kit/OverlayTimers.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace torvane;
using namespace torvane::overlays;
using namespace std::chrono_literals;

TEST(CursorAdaptiveIcon, PlateSizes) {
    struct Height {
        double font, height;
    };
    for (const auto& c : std::vector<Height>{{10, 26}, {13, 26}, {15, 28}, {20, 34}}) {
        SCOPED_TRACE(c.font);
        EXPECT_EQ(cursoricon::plateSize(QStringLiteral("A"), c.font).height(), c.height);
    }
    EXPECT_EQ(cursoricon::plateSize(QString(), 13).width(), 34);
    const QString longCaption = QString(80, QChar('W'));
    EXPECT_EQ(cursoricon::plateSize(longCaption, 13).width(), 274);
    EXPECT_GT(cursoricon::plateSize(longCaption, 13, std::nullopt).width(), 274);
    const QString word = QStringLiteral("OPEN NOTES");
    EXPECT_EQ(cursoricon::plateSize(word, 13).width(),
              std::ceil(QFontMetricsF(cursoricon::captionFont(13)).horizontalAdvance(word)) + 34);

    // The caption upper-cased; with a reminder, as wide as the wider of the two plates.
    const CursorIconParameters empty{"circle", "", false};
    const CursorIconParameters caption{"sparkles", "open notes", false};
    EXPECT_EQ(cursoricon::size(caption, 13, std::nullopt), cursoricon::plateSize(word, 13));
    const auto hint =
        cursoricon::plateSize(QStringLiteral("RIGHT-CLICK TO OPEN"), 13, std::nullopt);
    EXPECT_EQ(cursoricon::size(empty, 13, RightClickGesture::rightClick()),
              QSizeF(hint.width(), 26));
    const CursorIconParameters wide{"circle", longCaption.toStdString(), false};
    EXPECT_EQ(cursoricon::size(wide, 13, RightClickGesture::rightClick()), QSizeF(274, 26));
}

TEST(CursorAdaptiveIcon, TurnsTakeThreePointOneSeconds) {
    auto source = std::make_shared<runtime::ManualTimerSource>();
    messages::OverlayTimers timers(source);
    CursorIconTurns turns;
    turns.setTimers(&timers);
    // No reminder: no loop.
    EXPECT_EQ(source->pendingCount(), 0u);

    turns.setReminder(QStringLiteral("rightClick"));
    EXPECT_EQ(turns.turns(), 0);
    EXPECT_EQ(source->untilNext(), 2800ms);
    source->advance(2799ms);
    EXPECT_EQ(turns.turns(), 0);
    source->advance(1ms);
    // The row fades out and the width moves to the next row's at once.
    EXPECT_EQ(turns.turns(), 1);
    EXPECT_TRUE(turns.isBetweenTurns());
    source->advance(300ms);
    EXPECT_FALSE(turns.isBetweenTurns());
    // The next turn 3.1 s after the first.
    source->advance(2800ms);
    EXPECT_EQ(turns.turns(), 2);
    EXPECT_TRUE(turns.isBetweenTurns());

    // A new gesture starts again at turn 0.
    turns.setReminder(QStringLiteral("twoFingerClick"));
    EXPECT_EQ(turns.turns(), 0);
    EXPECT_FALSE(turns.isBetweenTurns());
    EXPECT_EQ(source->untilNext(), 2800ms);
    EXPECT_EQ(source->pendingCount(), 1u);

    // Gone from the screen, or no reminder: stopped and reset.
    source->advance(2800ms);
    turns.setActive(false);
    EXPECT_EQ(turns.turns(), 0);
    EXPECT_EQ(source->pendingCount(), 0u);
    turns.setActive(true);
    turns.setReminder(QString());
    EXPECT_EQ(source->pendingCount(), 0u);
}
