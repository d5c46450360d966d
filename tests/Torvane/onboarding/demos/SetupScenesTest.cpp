// The first setup scenes on hand-moved timers: the new-hire form's layout, pointer targets and
// pace by tables, and one pass walked beat by beat to its end state; the calendar's targets and
// blocks, its beats, and that it plays once.

#include "Torvane/onboarding/demos/DemoStageRunner.h"
#include "Torvane/onboarding/demos/DemoTyping.h"
#include "Torvane/onboarding/demos/FormDemoLayout.h"
#include "Torvane/onboarding/demos/FormDemoState.h"
#include "Torvane/onboarding/demos/WorkspaceDemoLayout.h"
#include "Torvane/onboarding/demos/WorkspaceDemoState.h"
#include "tests/Torvane/onboarding/demos/DemoRig.h"

#include <QGuiApplication>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace torvane;
using namespace torvane::onboarding::demos;
using torvane::onboarding::demos::testing::DemoRig;

namespace {

// Rounded to hundredths, as the Parts give their numbers.
double r2(double v) {
    return std::round(v * 100) / 100;
}

QStringList formValues() {
    QStringList values;
    for (const FormDemoField& f : FormDemoState::form()) {
        values << QString::fromUtf16(f.value);
    }
    return values;
}

} // namespace

TEST(FormDemoLayout, SectionsFieldsAndTheButton) {
    using namespace FormDemoLayout;
    EXPECT_EQ(computed.sectionTops, (std::array<double, 4>{64, 274, 364, 454}));
    EXPECT_EQ(computed.fieldTops, (std::array<double, 13>{86, 116, 146, 176, 206, 236, 296, 326,
                                                          386, 416, 476, 506, 536}));
    EXPECT_EQ(submit, QRectF(226, 574, 70, 22));
    EXPECT_EQ(visibleHeight, 214);
    EXPECT_EQ(contentHeight, 610);
    EXPECT_EQ(maxScroll, 396);
    EXPECT_EQ(submitPoint, QPointF(385, 227));
    EXPECT_EQ(indicatorTop(0), 0);
    EXPECT_DOUBLE_EQ(indicatorTop(maxScroll) + indicatorHeight, visibleHeight);
    EXPECT_EQ(r2(indicatorHeight), 75.08);
}

TEST(FormDemoLayout, EachFieldsScrollTargetAndPace) {
    using namespace FormDemoLayout;
    struct Row {
        double pace, travel, interval, scroll;
        QPointF target;
    };
    const std::array<Row, 13> rows{{
        {1.00, 0.9, 0.045, 0, {372, 134}},
        {0.88, 0.352, 0.0396, 26, {372, 138}},
        {0.76, 0.304, 0.0342, 56, {372, 138}},
        {0.64, 0.256, 0.0288, 86, {372, 138}},
        {0.52, 0.208, 0.0234, 116, {372, 138}},
        {0.40, 0.16, 0.018, 146, {372, 138}},
        {0.28, 0.112, 0.0126, 206, {372, 138}},
        {0.25, 0.1, 0.01125, 236, {372, 138}},
        {0.25, 0.1, 0.01125, 296, {372, 138}},
        {0.25, 0.1, 0.01125, 326, {372, 138}},
        {0.25, 0.1, 0.01125, 386, {372, 138}},
        {0.25, 0.1, 0.01125, 396, {372, 158}},
        {0.25, 0.1, 0.01125, 396, {372, 188}},
    }};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_NEAR(pace(i), rows[i].pace, 1e-12) << "field " << i;
        EXPECT_NEAR(travel(i), rows[i].travel, 1e-12) << "field " << i;
        EXPECT_NEAR(typingInterval(i), rows[i].interval, 1e-12) << "field " << i;
        EXPECT_EQ(scrollFor(i), rows[i].scroll) << "field " << i;
        EXPECT_EQ(fieldPoint(i), rows[i].target) << "field " << i;
    }
}

TEST(FormDemo, ResetAndFinishAreTheFirstAndLastFrames) {
    FormDemoState form;
    form.finish();
    EXPECT_EQ(form.values(), formValues());
    EXPECT_TRUE(form.isSubmitted());
    EXPECT_TRUE(form.isSubmittedMotion().isNone());
    form.reset();
    EXPECT_EQ(form.values().size(), 13);
    for (const QString& v : form.values()) {
        EXPECT_TRUE(v.isEmpty());
    }
    EXPECT_FALSE(form.isSubmitted());
    EXPECT_EQ(form.focused(), std::nullopt);
    EXPECT_EQ(form.scroll(), 0);
    EXPECT_EQ(form.cursor()->point(), QPointF(570, 182));
    EXPECT_FALSE(form.cursor()->isVisible());
    EXPECT_EQ(FormDemoState::form()[1].value, std::u16string_view(u"\u1E97"));
    EXPECT_EQ(FormDemoState::form()[9].value, std::u16string_view(u"Small (I\u2019m an app)"));
}

TEST(FormDemo, APassFillsEveryFieldInTurnAndSendsTheForm) {
    DemoRig rig;
    FormDemoState form;
    DemoStageRunner runner;
    runner.setTimers(rig.timers.get());
    // One pass, without the loop's next.
    runner.setLoops(false);
    runner.setScript(&form);

    // Each click: when the field got its focus ring and where the pointer was.
    struct Focus {
        double at;
        int field;
        QPointF pointer;
        double scroll;
    };
    std::vector<Focus> focuses;
    QObject::connect(&form, &FormDemoState::focusedChanged, [&] {
        focuses.push_back({rig.now(), form.focusedIndex(), form.cursor()->point(), form.scroll()});
    });
    std::vector<std::pair<double, double>> scrolls;
    QObject::connect(&form, &FormDemoState::scrollChanged, [&] {
        scrolls.push_back({rig.now(), form.scroll()});
    });
    double submittedAt = -1;
    QObject::connect(&form, &FormDemoState::isSubmittedChanged, [&] {
        if (form.isSubmitted()) {
            submittedAt = rig.now();
        }
    });

    runner.setActive(true);
    // The preview: down at 0.6 over 1.8 s, back at 2.9 over 0.9 s.
    rig.advanceTo(0.6);
    EXPECT_EQ(form.scroll(), 396);
    EXPECT_EQ(form.scrollMotion(), DemoMotion::easeInOut(1.8));
    rig.advanceTo(2.9);
    EXPECT_EQ(form.scroll(), 0);
    EXPECT_EQ(form.scrollMotion(), DemoMotion::easeInOut(0.9));
    // Field 0 from 4.1: travel 0.9 s, click, 0.1 s, then "Torvane" one letter every 0.045 s.
    rig.advanceTo(4.1);
    EXPECT_TRUE(form.cursor()->isVisible());
    EXPECT_EQ(form.cursor()->point(), QPointF(372, 134));
    rig.advanceTo(5.0);
    EXPECT_TRUE(form.cursor()->isPressed());
    EXPECT_EQ(form.focused(), std::nullopt) << "the ring waits for the click to play";
    rig.advanceTo(5.05);
    EXPECT_EQ(form.focused(), 0);
    EXPECT_EQ(form.values()[0], QString());
    rig.advanceTo(5.15);
    EXPECT_EQ(form.values()[0], QStringLiteral("T"));
    rig.advanceTo(5.15 + 0.045 * 3 + 0.001);
    EXPECT_EQ(form.values()[0], QStringLiteral("Torv"));

    rig.advanceTo(40);
    ASSERT_EQ(focuses.size(), 14u) << "thirteen fields, then none";
    for (std::size_t i = 0; i < 13; ++i) {
        EXPECT_EQ(focuses[i].field, static_cast<int>(i));
        EXPECT_EQ(focuses[i].pointer, FormDemoLayout::fieldPoint(i)) << "field " << i;
        EXPECT_EQ(focuses[i].scroll, FormDemoLayout::scrollFor(i)) << "field " << i;
    }
    EXPECT_EQ(focuses[13].field, -1);
    EXPECT_EQ(focuses[13].pointer, FormDemoLayout::submitPoint);
    EXPECT_NEAR(submittedAt - focuses[13].at, 0.2, 1e-6);
    EXPECT_EQ(form.isSubmittedMotion(), DemoMotion::easeInOut(0.35));
    EXPECT_EQ(form.values(), formValues());
    EXPECT_EQ(form.scroll(), 396);

    // Every beat's time adds up: the preview (4.1 s), each field's travel, click, pause, typing
    // and rest, then the last slide, click and pause.
    double expected = 4.1;
    for (std::size_t i = 0; i < 13; ++i) {
        const double p = FormDemoLayout::pace(i);
        const auto n = demoPrefixes(QString::fromUtf16(FormDemoState::form()[i].value)).size();
        expected += FormDemoLayout::travel(i) + 0.05 + 0.1 * p +
                    static_cast<double>(n) * FormDemoLayout::typingInterval(i) + 0.15 * p;
    }
    expected += 0.5 + 0.05 + 0.2;
    EXPECT_NEAR(submittedAt, expected, 1e-5);
    // Field 0 asks for the scroll it already has: no change is told.
    EXPECT_EQ(std::count_if(scrolls.begin(), scrolls.end(),
                            [](const auto& s) { return s.first > 4.0 && s.first < 4.2; }),
              0);
}

TEST(FormDemo, LeavingMidTypingKeepsTheHalfTypedValue) {
    DemoRig rig;
    FormDemoState form;
    DemoStageRunner runner;
    runner.setTimers(rig.timers.get());
    runner.setScript(&form);
    runner.setActive(true);
    rig.advanceTo(5.15 + 0.045 + 0.001);
    runner.setActive(false);
    rig.advanceTo(60);
    EXPECT_EQ(form.values()[0], QStringLiteral("To"));
    EXPECT_EQ(form.focused(), 0);
    EXPECT_EQ(rig.source->pendingCount(), 0u);
}

TEST(WorkspaceDemoLayout, MondayTargetsAndEventBlocks) {
    using namespace WorkspaceDemoLayout;
    EXPECT_EQ(r2(monday(0).x()), 105.73);
    EXPECT_EQ(monday(0).y(), 60);
    EXPECT_EQ(monday(3).y(), 153);
    const QRectF lunch = eventFrame(1, 3, 1);
    EXPECT_EQ(r2(lunch.x()), 195.33);
    EXPECT_EQ(lunch.y(), 117);
    EXPECT_EQ(r2(lunch.width()), 165.33);
    EXPECT_EQ(lunch.height(), 28);
    struct Case {
        double hours, height;
    };
    for (const Case& c : {Case{0, 0}, Case{0.05, 0}, Case{1, 28}, Case{3, 90}}) {
        const QRectF e = eventFrame(0, 0, c.hours);
        EXPECT_EQ(e.topLeft(), QPointF(26, 24));
        EXPECT_DOUBLE_EQ(e.height(), c.height) << c.hours << " hours";
    }
    EXPECT_EQ(eventFrame(0, 0, 3).bottom(), 114);
    EXPECT_EQ(hourLine(0), 22);
    EXPECT_EQ(hourLine(3), 115);
}

TEST(WorkspaceDemo, BeatsOnTimeAndPlaysOnce) {
    DemoRig rig;
    WorkspaceDemoState calendar;
    DemoStageRunner runner;
    runner.setTimers(rig.timers.get());
    runner.setLoops(false);
    runner.setScript(&calendar);

    std::vector<std::pair<double, std::string>> beats;
    DemoCursor* cursor = calendar.cursor();
    QObject::connect(cursor, &DemoCursor::yChanged, [&] {
        beats.push_back({rig.now(), "move to " + std::to_string(int(cursor->y()))});
    });
    QObject::connect(cursor, &DemoCursor::isPressedChanged, [&] {
        beats.push_back({rig.now(), cursor->isPressed() ? "press" : "release"});
    });
    QObject::connect(&calendar, &WorkspaceDemoState::draggedChanged, [&] {
        beats.push_back({rig.now(), "drag " + std::to_string(int(calendar.dragged()))});
    });
    QObject::connect(&calendar, &WorkspaceDemoState::isNamedChanged, [&] {
        beats.push_back({rig.now(), calendar.isNamed() ? "named" : "unnamed"});
    });

    runner.setActive(true);
    EXPECT_EQ(cursor->point(), QPointF(570, 221));
    beats.clear();
    rig.advanceTo(60);
    const std::vector<std::pair<double, std::string>> expected{
        {0.8, "move to 60"},   {1.8, "press"},    {1.95, "drag 3"},
        {1.95, "move to 153"}, {3.05, "release"}, {3.3, "named"},
    };
    ASSERT_EQ(beats.size(), expected.size());
    for (std::size_t i = 0; i < beats.size(); ++i) {
        EXPECT_NEAR(beats[i].first, expected[i].first, 1e-6) << expected[i].second;
        EXPECT_EQ(beats[i].second, expected[i].second);
    }
    EXPECT_EQ(calendar.draggedMotion(), WorkspaceDemoState::drag);
    EXPECT_EQ(cursor->yMotion(), DemoMotion::cubic(0.3, 0.25, 0.2, 1.0, 1.1))
        << "the event's edge and the pointer share one curve";
    EXPECT_EQ(calendar.isNamedMotion(), DemoMotion::easeOut(0.3));
    EXPECT_EQ(rig.source->pendingCount(), 0u) << "it plays once and keeps its last frame";
}

TEST(WorkspaceDemo, ReducedMotionShowsTheTitledEventWithoutAPointer) {
    DemoRig rig;
    DemoRig::setReduceMotion(true);
    WorkspaceDemoState calendar;
    DemoStageRunner runner;
    runner.setTimers(rig.timers.get());
    runner.setLoops(false);
    runner.setScript(&calendar);
    runner.setActive(true);
    EXPECT_EQ(calendar.dragged(), 3);
    EXPECT_TRUE(calendar.isNamed());
    EXPECT_FALSE(calendar.cursor()->isVisible());
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
