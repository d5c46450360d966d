// The pretend document on hand-moved time with fixed random draws: its text tables, the typing
// (where a run stops, how a second one goes on, a stopped one), the layout it shares with the
// view, the comment's stops in whole characters, and the selection rules; the guide's frames and
// the cursor drawings' geometry.

#include "Torvane/onboarding/showme/TourNote.h"

#include "Torvane/onboarding/showme/GhostCursor.h"
#include "Torvane/onboarding/showme/NoteGuide.h"
#include "Torvane/onboarding/showme/TorvaneCursor.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QSignalSpy>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace torvane;
using namespace torvane::onboarding::showme;
using onboarding::demos::DemoRun;

namespace {

struct NoteRig {
    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    // Mid-range draws, never a hesitation.
    double draw = 0.5;
    TourNote note{TourNote::Dependencies{timers, [this] { return draw; }}};

    double now() const { return std::chrono::duration<double>(timers->now()).count(); }
    void advance(double seconds) {
        timers->advance(std::chrono::round<runtime::TimerSource::Duration>(
            std::chrono::duration<double>(seconds)));
    }
    // Runs the clock until nothing is pending.
    void drain() {
        while (const auto next = timers->untilNext()) {
            timers->advance(*next);
        }
    }
};

// Starts a typing run and keeps its result.
struct Typing {
    std::optional<bool> result;
    void start(TourNote& note, int target, DemoRun& run) {
        [](TourNote& n, int t, DemoRun& r, std::optional<bool>& out) -> QCoro::Task<> {
            out = co_await n.type(t, r);
        }(note, target, run, result);
    }
};

} // namespace

TEST(TourNoteText, CountsAreWholeCharactersOfTheRenderedLines) {
    const auto& t = TourNote::text();
    ASSERT_EQ(t.lines.size(), 12u);
    EXPECT_EQ(TourNote::halfwayLine(), 9);
    EXPECT_EQ(TourNote::commentLine(), 11);
    EXPECT_EQ(TourNote::halfway(), 469);
    EXPECT_EQ(TourNote::length(), 633);
    // The Markdown's asterisks are no characters of the document; the emoji is one.
    EXPECT_FALSE(t.lines[2].text().contains(QLatin1Char('*')));
    EXPECT_EQ(t.boundaries[0].size() - 1, 17u);
    EXPECT_EQ(t.readingPauses, (std::set<int>{2}));
    EXPECT_EQ(t.exampleLines, (std::set<int>{5, 6, 7, 8, 9}));
    EXPECT_EQ(TourNote::clickRange(), std::make_pair(0, 32));
    EXPECT_EQ(t.firstWordEnd, 4);
    EXPECT_EQ(t.lastWordStart, 27);
    ASSERT_EQ(t.edges.size(), 33u);
    const QFontMetricsF metrics(TourNote::font());
    EXPECT_DOUBLE_EQ(t.edges[4], metrics.horizontalAdvance(QStringLiteral("What")));
    EXPECT_DOUBLE_EQ(t.edges[32], metrics.horizontalAdvance(t.targetLine));
    EXPECT_DOUBLE_EQ(t.lineSpacing, 19 - metrics.lineSpacing());
    EXPECT_EQ(TourNote::font().pixelSize(), 14);
    EXPECT_TRUE(TourNote::nameFont().bold());
}

TEST(TourNoteText, EdgesFallOnWholeCharacters) {
    // A combining mark, a flag and an emoji with a skin tone are one character each: a stop
    // never falls inside one, so a selection always takes whole characters.
    const QFont font = TourNote::font();
    const QFontMetricsF metrics(font);
    struct Case {
        QString text;
        std::vector<int> ends; // UTF-16 ends of the characters
    };
    const std::vector<Case> cases{
        {QStringLiteral("abc"), {1, 2, 3}},
        {QStringLiteral("e\u0301x"), {2, 3}},
        {QStringLiteral("\U0001F44D\U0001F3FDok"), {4, 5, 6}},
        {QStringLiteral("\U0001F1EB\U0001F1F7!"), {4, 5}},
        {QString(), {}},
    };
    for (const auto& c : cases) {
        const auto edges = TourNote::edgesOf(c.text, font);
        ASSERT_EQ(edges.size(), c.ends.size() + 1) << c.text.toStdString();
        EXPECT_EQ(edges[0], 0);
        for (std::size_t i = 0; i < c.ends.size(); ++i) {
            EXPECT_DOUBLE_EQ(edges[i + 1], metrics.horizontalAdvance(c.text.left(c.ends[i])))
                << c.text.toStdString() << " at " << i;
        }
    }
}

TEST(TourNoteText, PausesAfterCharacters) {
    // Fixed draws: the spread's middle (e^0 = 1) and no hesitation; then the top end with one.
    const auto middle = [] { return 0.5; };
    struct Case {
        QString character;
        double expected;
    };
    const std::vector<Case> cases{
        {QStringLiteral("a"), 0.0133},          {QStringLiteral(" "), 0.0133 + 0.006},
        {QStringLiteral(","), 0.0133 + 0.026},  {QStringLiteral(":"), 0.0133 + 0.026},
        {QStringLiteral("?"), 0.0133 + 0.045},  {QStringLiteral("."), 0.0133 + 0.045},
        {QStringLiteral("\U0001F44B"), 0.0133},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(TourNote::delayAfter(c.character, middle), c.expected, 1e-12)
            << c.character.toStdString();
    }
    int n = 0;
    const auto topThenHesitate = [&n] { return n++ == 0 ? 1.0 : 0.01; };
    EXPECT_NEAR(TourNote::delayAfter(QStringLiteral("a"), topThenHesitate),
                0.0133 * std::exp(0.4) + 0.038, 1e-12);
}

TEST(TourNoteTyping, StopsAtItsTargetAndGoesOnFromThere) {
    NoteRig rig;
    QSignalSpy typed(&rig.note, &TourNote::typedChanged);
    DemoRun run(rig.timers);

    Typing none;
    none.start(rig.note, 0, run);
    EXPECT_EQ(none.result, true);
    EXPECT_EQ(rig.note.typed(), 0);
    EXPECT_FALSE(rig.note.isTyping());

    Typing half;
    half.start(rig.note, TourNote::halfway(), run);
    EXPECT_TRUE(rig.note.isTyping());
    EXPECT_EQ(rig.note.typed(), 1) << "the first character shows at once";
    rig.drain();
    ASSERT_EQ(half.result, true);
    EXPECT_EQ(rig.note.typed(), TourNote::halfway());
    EXPECT_FALSE(rig.note.isTyping());
    // The last example line is whole; its newline is not revealed.
    const auto shown = rig.note.shown();
    EXPECT_EQ(shown[9], TourNote::text().lines[9].text());
    EXPECT_TRUE(shown[10].isEmpty());
    EXPECT_EQ(rig.note.currentLine(), 9);

    // A second run goes on at once with the next character: nothing already shown is waited on.
    const double before = rig.now();
    Typing rest;
    rest.start(rig.note, TourNote::length(), run);
    EXPECT_EQ(rig.note.typed(), TourNote::halfway() + 1);
    EXPECT_EQ(rig.now(), before);
    rig.drain();
    EXPECT_EQ(rest.result, true);
    EXPECT_EQ(rig.note.typed(), TourNote::length());
    EXPECT_EQ(typed.count(), TourNote::length()) << "one change per character";

    // A run whose target is behind never lowers `typed`.
    Typing back;
    back.start(rig.note, 10, run);
    EXPECT_EQ(back.result, true);
    EXPECT_EQ(rig.note.typed(), TourNote::length());
}

TEST(TourNoteTyping, AStoppedRunKeepsItsLastCharacter) {
    NoteRig rig;
    DemoRun run(rig.timers);
    Typing typing;
    typing.start(rig.note, TourNote::length(), run);
    rig.advance(0.3);
    const int at = rig.note.typed();
    ASSERT_GT(at, 1);
    run.stop();
    EXPECT_EQ(typing.result, false);
    EXPECT_EQ(rig.note.typed(), at);
    EXPECT_FALSE(rig.note.isTyping());
    EXPECT_EQ(rig.timers->pendingCount(), 0u);
}

TEST(TourNoteTyping, PausesFollowTheirCharacters) {
    NoteRig rig;
    DemoRun run(rig.timers);
    Typing typing;
    typing.start(rig.note, TourNote::length(), run);
    // Line 0 has 17 characters, each followed by its pause, then the newline's pause; with
    // mid draws a letter waits 13.3 ms.
    rig.advance(0.0133 - 1e-6);
    EXPECT_EQ(rig.note.typed(), 1);
    rig.advance(2e-6);
    EXPECT_EQ(rig.note.typed(), 2);
    EXPECT_NEAR(rig.note.lastKeyAt(), rig.now() - 1e-6, 1e-6);
    // The reading pause after line 2: 1.5 s before line 3's (empty) newline shows.
    const auto& t = TourNote::text();
    const int afterLine2 =
        int(t.boundaries[0].size() - 1) + 1 + 0 + 1 + int(t.boundaries[2].size() - 1);
    while (rig.note.typed() < afterLine2) {
        rig.timers->advance(*rig.timers->untilNext());
    }
    EXPECT_EQ(rig.note.typed(), afterLine2);
    rig.timers->advance(*rig.timers->untilNext());
    EXPECT_EQ(rig.note.typed(), afterLine2 + 1);
    EXPECT_NEAR(rig.note.lastKeyAt() - rig.now(), 0, 1e-9);
    run.stop();
}

TEST(TourNoteLayout, CommentsColumnMovesEverythingLeft) {
    NoteRig rig;
    rig.note.setSize({1280, 900});
    EXPECT_DOUBLE_EQ(rig.note.pageWidth(), 720);
    EXPECT_DOUBLE_EQ(rig.note.textWidth(), 608);
    EXPECT_DOUBLE_EQ(rig.note.pageX(), 280);
    const auto closed = rig.note.stops();
    const double pageX = rig.note.pageX(), commentX = rig.note.commentX(),
                 targetX = rig.note.targetX();
    const QPointF origin = rig.note.origin();
    QSignalSpy layout(&rig.note, &TourNote::layoutChanged);
    rig.note.setCommentsOpen(true);
    EXPECT_EQ(layout.count(), 1);
    EXPECT_DOUBLE_EQ(rig.note.pageX(), pageX - 148);
    EXPECT_DOUBLE_EQ(rig.note.commentX(), commentX - 148);
    EXPECT_DOUBLE_EQ(rig.note.targetX(), targetX - 148);
    EXPECT_EQ(rig.note.origin(), origin - QPointF(148, 0));
    const auto open = rig.note.stops();
    ASSERT_EQ(open.size(), closed.size());
    for (std::size_t i = 0; i < open.size(); ++i) {
        EXPECT_DOUBLE_EQ(open[i], closed[i] - 148);
    }
    // A small panel: the page is what is left beside the column.
    rig.note.setSize({800, 596});
    EXPECT_DOUBLE_EQ(rig.note.pageWidth(), 800 - 40 - 16 - 280);
}

TEST(TourNoteLayout, NearestStopTiesGoLow) {
    NoteRig rig;
    const auto stops = rig.note.stops();
    const double mid = (stops[3] + stops[4]) / 2;
    EXPECT_EQ(rig.note.indexAt(mid), 3);
    EXPECT_EQ(rig.note.indexAt(stops[4]), 4);
    EXPECT_EQ(rig.note.indexAt(-1e6), 0);
    EXPECT_EQ(rig.note.indexAt(1e6), 32);
}

TEST(TourNoteLayout, FaceWaitsAtTheCentreUntilOpenAndMeasured) {
    NoteRig rig;
    rig.note.setSize({920, 630});
    EXPECT_EQ(rig.note.facePoint(), QPointF(460, 315));
    rig.note.setOpened(true);
    EXPECT_EQ(rig.note.facePoint(), QPointF(460, 315)) << "no frame measured yet";
    rig.note.setLineFrame(0, QRectF(100, 88, 608, 32));
    EXPECT_EQ(rig.note.facePoint(), QPointF(rig.note.pageX() + 30, 104)) << "mid-title";
    rig.note.setTyped(20);
    rig.note.setLineFrame(2, QRectF(100, 139, 608, 57));
    EXPECT_EQ(rig.note.currentLine(), 2);
    EXPECT_EQ(rig.note.facePoint(), QPointF(rig.note.pageX() + 30, 196 - 9.5));
    // The comment's line also gives the comment card its top.
    rig.note.setLineFrame(11, QRectF(100, 400, 608, 38));
    EXPECT_EQ(rig.note.commentTop(), 400);
}

TEST(TourNoteLayout, CaretBlinksOnlyOnTheCurrentLineWhileTyping) {
    struct Case {
        double elapsed;
        bool on;
    };
    for (const auto& c : std::vector<Case>{{0, true},
                                           {0.49, true},
                                           {0.51, false},
                                           {0.5 + 0.52, false},
                                           {0.5 + 0.54, true},
                                           {0.5 + 1.05, true},
                                           {0.5 + 1.07, false}}) {
        EXPECT_EQ(TourNote::caretOn(c.elapsed), c.on) << c.elapsed;
    }
    NoteRig rig;
    DemoRun run(rig.timers);
    Typing typing;
    typing.start(rig.note, TourNote::length(), run);
    const double now = rig.note.lastKeyAt();
    EXPECT_TRUE(rig.note.caretShows(0, now));
    EXPECT_FALSE(rig.note.caretShows(1, now));
    run.stop();
    EXPECT_FALSE(rig.note.caretShows(0, now)) << "not while the typing rests";
}

namespace {
struct DragRig : NoteRig {
    int deselected = 0;
    std::vector<std::pair<QString, int>> selected;
    DragRig() {
        note.onDeselected = [this] { ++deselected; };
        note.onSelected = [this](const QString& text, int end) { selected.push_back({text, end}); };
    }
    double inside(int character) const {
        const auto s = note.stops();
        return (s[std::size_t(character)] + s[std::size_t(character) + 1]) / 2 + 0.2;
    }
};
} // namespace

TEST(TourNoteSelection, DragsSnapOrClear) {
    struct Case {
        const char* name;
        int from; // a character the drag starts inside
        int to;   // and the one it ends inside
        bool snaps;
    };
    // "What did you get done this week?": What 0-3, week? 27-31.
    const std::vector<Case> cases{
        {"first word to last word", 1, 29, true}, {"backwards", 30, 2, true},
        {"one word short", 1, 24, false},         {"starts after the first word", 5, 30, false},
        {"inside one word", 1, 2, false},
    };
    for (const auto& c : cases) {
        DragRig rig;
        rig.note.setSelectable(true);
        const double since = *rig.note.selectableSince();
        rig.advance(2);
        rig.note.drag(rig.inside(c.from), rig.inside(c.from));
        rig.note.drag(rig.inside(c.from), rig.inside(c.to));
        EXPECT_EQ(rig.deselected, 2) << c.name << ": every update takes an offer back";
        EXPECT_TRUE(rig.note.touched()) << c.name;
        rig.note.letGo();
        if (c.snaps) {
            EXPECT_EQ(rig.note.selection(), std::make_optional(std::make_pair(0, 32))) << c.name;
            ASSERT_EQ(rig.selected.size(), 1u) << c.name;
            EXPECT_EQ(rig.selected[0].first, QStringLiteral("What did you get done this week?"));
            EXPECT_EQ(rig.selected[0].second, 32);
            EXPECT_TRUE(rig.note.touched());
            EXPECT_EQ(rig.note.face(), rig.note.faceAfter(32));
        } else {
            EXPECT_EQ(rig.note.selection(), std::nullopt) << c.name;
            EXPECT_TRUE(rig.selected.empty()) << c.name;
            EXPECT_FALSE(rig.note.touched()) << c.name;
            EXPECT_GT(*rig.note.selectableSince(), since) << c.name << ": the guide starts again";
        }
    }
}

TEST(TourNoteSelection, NothingWhileNotSelectableAndNoRangeBetweenOneGap) {
    DragRig rig;
    rig.note.drag(rig.inside(1), rig.inside(29));
    rig.note.letGo();
    EXPECT_EQ(rig.deselected, 0);
    EXPECT_FALSE(rig.note.touched());
    EXPECT_EQ(rig.note.selection(), std::nullopt);
    EXPECT_FALSE(rig.note.selectableSince().has_value());

    rig.note.setSelectable(true);
    // A press without movement, and a drag between the same two characters.
    rig.note.drag(rig.inside(3), rig.inside(3));
    EXPECT_EQ(rig.note.selection(), std::nullopt);
    rig.note.drag(rig.inside(3), rig.inside(3) + 0.1);
    EXPECT_EQ(rig.note.selection(), std::nullopt);
    // The start stays where the drag began.
    rig.note.drag(rig.inside(20), rig.inside(10));
    EXPECT_EQ(rig.note.selection(), std::make_optional(std::make_pair(4, 11)));
    rig.note.setSelectable(false);
    EXPECT_FALSE(rig.note.selectableSince().has_value());
}

TEST(TourNoteState, ResetKeepsMeasuresAndActions) {
    NoteRig rig;
    bool continued = false;
    rig.note.onContinue = [&] { continued = true; };
    rig.note.setSize({1000, 700});
    rig.note.setTargetTop(300);
    rig.note.setLineFrame(9, QRectF(0, 280, 600, 19));
    rig.note.setTyped(40);
    rig.note.setOpened(true);
    rig.note.setCommentsOpen(true);
    rig.note.setFaceShown(true);
    rig.note.setSelectable(true);
    rig.note.reset();
    EXPECT_EQ(rig.note.typed(), 0);
    EXPECT_FALSE(rig.note.opened());
    EXPECT_FALSE(rig.note.commentsOpen());
    EXPECT_FALSE(rig.note.faceShown());
    EXPECT_FALSE(rig.note.selectable());
    EXPECT_EQ(rig.note.size(), QSizeF(1000, 700));
    EXPECT_EQ(rig.note.targetTop(), 300);
    EXPECT_TRUE(rig.note.hasHalfwayFrame());
    rig.note.pressContinue();
    EXPECT_TRUE(continued);
    // Same values tell nothing.
    QSignalSpy size(&rig.note, &TourNote::sizeChanged);
    rig.note.setSize({1000, 700});
    rig.note.setLineFrame(9, QRectF(0, 280, 600, 19));
    EXPECT_EQ(size.count(), 0);
}

TEST(NoteGuideFrames, TheLoopSeenAtItsMoments) {
    const std::vector<double> stops{100, 110, 120, 300};
    const double top = 200;
    using Pointer = NoteGuideFrame::Pointer;
    const auto at = [&](double t) { return noteguide::frame(t, top, stops); };

    EXPECT_TRUE(at(0.59).empty);
    EXPECT_TRUE(at(-3).empty);

    const auto start = at(0.6);
    EXPECT_FALSE(start.empty);
    EXPECT_EQ(start.pointer, Pointer::iBeam);
    EXPECT_EQ(start.pointerAt, QPointF(100, 209.5));
    EXPECT_EQ(start.pointerOpacity, 0);
    EXPECT_EQ(start.highlightWidth, 0);
    EXPECT_FALSE(start.button);

    const auto swept = at(0.6 + 1.6);
    EXPECT_DOUBLE_EQ(swept.highlightWidth, 200);
    EXPECT_EQ(swept.highlightX, 100);
    EXPECT_TRUE(swept.button);
    EXPECT_NEAR(swept.buttonScale, 0.6, 1e-9);
    EXPECT_NEAR(swept.buttonOpacity, 0, 1e-9);
    EXPECT_EQ(swept.buttonCentre, QPointF(324, 197.5));

    const auto click = at(0.6 + 2.8);
    EXPECT_EQ(click.pointer, Pointer::arrow);
    EXPECT_NEAR(click.pointerAt.x(), 324, 1e-9);
    EXPECT_TRUE(click.pressed);
    EXPECT_TRUE(click.ring);
    EXPECT_NEAR(click.ringDiameter, 28, 1e-9);
    EXPECT_NEAR(click.ringOpacity, 0.9, 1e-9);
    EXPECT_EQ(click.ringCentre, QPointF(324, 209.5));
    EXPECT_NEAR(at(0.6 + 1.85).buttonScale, 0.6 + 0.4, 1e-9);

    const auto gone = at(0.6 + 4.0);
    EXPECT_EQ(gone.pointer, Pointer::none);
    EXPECT_FALSE(gone.ring);
    EXPECT_EQ(gone.highlightOpacity, 0);
    EXPECT_EQ(gone.buttonOpacity, 0);

    const auto next = at(0.6 + 4.6 + 0.1);
    EXPECT_EQ(next.pointer, Pointer::iBeam);
    EXPECT_NEAR(next.pointerOpacity, 0.1 / 0.3, 1e-9);
    EXPECT_EQ(next.highlightWidth, 0);
}

TEST(NoteGuideFrames, EasingCurves) {
    struct Case {
        double x, ease;
    };
    for (const auto& c : std::vector<Case>{
             {-1, 0}, {0, 0}, {0.25, 0.125}, {0.5, 0.5}, {0.75, 0.875}, {1, 1}, {2, 1}}) {
        EXPECT_DOUBLE_EQ(noteguide::ease(c.x), c.ease) << c.x;
    }
    EXPECT_EQ(noteguide::ease(std::nan("")), 0);
    EXPECT_NEAR(noteguide::overshoot(0), 0, 1e-12);
    EXPECT_DOUBLE_EQ(noteguide::overshoot(1), 1);
    EXPECT_GT(noteguide::overshoot(0.7), 1.05);
}

TEST(TorvaneCursorDrawing, LayersAtRestAndHopped) {
    struct Case {
        double hop, scale;
        QPointF ring;
        double ringRadius;
        QPointF left, right;
    };
    const std::vector<Case> cases{
        {0, 1, {14, 18}, 7, {10.416, 7.087}, {17.584, 7.087}},
        {1, 0.92, {14, 17.356}, 6.44, {10.703, 6.511}, {17.297, 6.511}},
        {0.5, 0.96, {14, 17.664}, 6.72, {10.559, 6.768}, {17.441, 6.768}},
    };
    for (const auto& c : cases) {
        const auto g = torvanecursor::geometry(c.hop);
        EXPECT_NEAR(g.scale, c.scale, 1e-9);
        EXPECT_NEAR(g.ringCentre.x(), c.ring.x(), 1e-3);
        EXPECT_NEAR(g.ringCentre.y(), c.ring.y(), 1e-3);
        EXPECT_NEAR(g.ringRadius, c.ringRadius, 1e-3);
        EXPECT_NEAR(g.leftEye.x(), c.left.x(), 1e-3);
        EXPECT_NEAR(g.leftEye.y(), c.left.y(), 1e-3);
        EXPECT_NEAR(g.rightEye.x(), c.right.x(), 1e-3);
        EXPECT_NEAR(g.rightEye.y(), c.right.y(), 1e-3);
        // The drawn paths agree: the eyes' bounds centre on the eye centres, the ring's on its
        // centre, its outer edge half a stroke beyond the radius.
        const QRectF eyes = torvanecursor::part(c.hop, 0, true).boundingRect();
        EXPECT_NEAR(eyes.center().y(), c.left.y(), 1e-3);
        EXPECT_NEAR(eyes.left(), c.left.x() - g.eyeRadius, 1e-3);
        const QRectF ring = torvanecursor::part(c.hop, 0, false).boundingRect();
        EXPECT_NEAR(ring.center().y(), c.ring.y(), 1e-2);
        EXPECT_NEAR(ring.width() / 2, (7 + 2.604 / 2) * c.scale, 1e-2);
        const QRectF halo =
            torvanecursor::part(c.hop, torvanecursor::haloWidth, false).boundingRect();
        EXPECT_NEAR(halo.width() / 2, (7 + 6.004 / 2) * c.scale, 1e-2);
    }
    EXPECT_NEAR(torvanecursor::geometry(0).stroke, 2.604, 1e-9);
    EXPECT_NEAR(torvanecursor::geometry(0).haloStroke, 6.004, 1e-9);
    EXPECT_NEAR(torvanecursor::geometry(1).eyeRadius, 1.494, 1e-3);
}

TEST(GhostCursorDrawing, HotSpotLiesOnItsPoint) {
    for (const char* name : {"arrow", "iBeam"}) {
        GhostCursor ghost;
        ghost.setCursor(QString::fromLatin1(name));
        ghost.setAt({200, 120});
        EXPECT_EQ(ghost.position() + QPointF(ghost.hotSpot()), QPointF(200, 120)) << name;
        ghost.setPressed(true);
        EXPECT_EQ(ghost.position() + QPointF(ghost.hotSpot()), QPointF(200, 120)) << name;
        EXPECT_GT(ghost.width(), 0) << name;
    }
    // The kit's own drawings, for a theme without the images.
    const auto [arrow, arrowHot] = GhostCursor::kitArrow();
    EXPECT_EQ(arrowHot, QPoint(1, 1));
    EXPECT_NE(arrow.pixelColor(2, 4).alpha(), 0);
    const auto [beam, beamHot] = GhostCursor::kitIBeam();
    EXPECT_TRUE(QRect(QPoint(0, 0), beam.size()).contains(beamHot));
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
