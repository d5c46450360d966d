// The setup scenes on hand-moved timers: the new-hire form's layout, pointer targets and pace by
// tables, and one pass walked beat by beat to its end state; the calendar's targets and blocks,
// its beats, and that it plays once; the browser tab's, the off-limits and the unlock scenes'
// targets, beats and end states, with what each must never show.

#include "Torvane/onboarding/demos/ChromeDemoState.h"
#include "Torvane/onboarding/demos/DemoMarkedText.h"
#include "Torvane/onboarding/demos/DemoStageRunner.h"
#include "Torvane/onboarding/demos/DemoTyping.h"
#include "Torvane/onboarding/demos/FormDemoLayout.h"
#include "Torvane/onboarding/demos/FormDemoState.h"
#include "Torvane/onboarding/demos/OffLimitsDemoState.h"
#include "Torvane/onboarding/demos/UnlockDemoState.h"
#include "Torvane/onboarding/demos/WorkspaceDemoLayout.h"
#include "Torvane/onboarding/demos/WorkspaceDemoState.h"
#include "tests/Torvane/onboarding/demos/DemoRig.h"

#include <QGuiApplication>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <optional>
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

namespace {

// A pass's beats as the tests read them: when, and what changed.
using Beats = std::vector<std::pair<double, std::string>>;

void expectBeats(const Beats& beats, const Beats& expected) {
    ASSERT_EQ(beats.size(), expected.size());
    for (std::size_t i = 0; i < beats.size(); ++i) {
        EXPECT_NEAR(beats[i].first, expected[i].first, 1e-6) << expected[i].second;
        EXPECT_EQ(beats[i].second, expected[i].second) << "beat " << i;
    }
}

std::string pointText(QPointF p) {
    return "(" + std::to_string(int(std::lround(p.x()))) + ", " +
           std::to_string(int(std::lround(p.y()))) + ")";
}

// The pointer's moves (their targets, told once both axes are set; every move of these scenes
// changes its height) and clicks, told with the scene's own beats.
void listenToPointer(DemoRig& rig, DemoCursor* cursor, Beats& beats) {
    QObject::connect(cursor, &DemoCursor::yChanged, cursor, [&rig, cursor, &beats] {
        if (cursor->yMotion().isNone()) {
            return; // a reset
        }
        beats.push_back({rig.now(), "move to " + pointText(cursor->point())});
    });
    QObject::connect(cursor, &DemoCursor::isPressedChanged, cursor, [&rig, cursor, &beats] {
        if (cursor->isPressed()) {
            beats.push_back({rig.now(), "click"});
        }
    });
}

} // namespace

TEST(ChromeDemoLayout, FieldOrderAndMovePoints) {
    using namespace ChromeDemoLayout;
    EXPECT_EQ(fieldPoint(0), QPointF(480, 118));
    EXPECT_EQ(fieldPoint(1), QPointF(480, 150));
    EXPECT_EQ(fieldPoint(2), QPointF(480, 182));
    EXPECT_EQ(orderPoint, QPointF(382, 219));
    EXPECT_EQ(travel(0), 0.9);
    EXPECT_EQ(travel(1), 0.45);
    EXPECT_EQ(travel(2), 0.45);
}

TEST(ChromeDemo, TabsAndAddressBeforeAndAfterTheProductsTab) {
    ChromeDemoState chrome;
    struct Row {
        bool hasTab;
        int tabs;
        int active;
        const char* activeTitle;
        const char* path;
    };
    for (const Row& r : {Row{false, 2, 1, "Q3 plan", "/q3-plan"},
                         Row{true, 3, 2, "Business cards", "/business-cards"}}) {
        if (r.hasTab) {
            chrome.finish();
        } else {
            chrome.reset();
        }
        const QVariantList tabs = chrome.tabs();
        ASSERT_EQ(tabs.size(), r.tabs);
        EXPECT_EQ(chrome.activeTab(), r.active);
        EXPECT_EQ(tabs[r.active].toMap().value("title").toString(),
                  QString::fromUtf8(r.activeTitle));
        EXPECT_EQ(tabs[r.active].toMap().value("isTorvane").toBool(), r.hasTab);
        EXPECT_TRUE(chrome.url().endsWith(QString::fromUtf8(r.path))) << chrome.url().toStdString();
        EXPECT_FALSE(chrome.url().contains(QStringLiteral("://"))) << "written without a scheme";
    }
}

TEST(ChromeDemo, APassFillsTheFormInTurnAndOrders) {
    DemoRig rig;
    ChromeDemoState chrome;
    DemoStageRunner runner;
    runner.setTimers(rig.timers.get());
    runner.setLoops(false);
    runner.setScript(&chrome);

    Beats beats;
    listenToPointer(rig, chrome.cursor(), beats);
    QObject::connect(&chrome, &ChromeDemoState::hasTabChanged, [&] {
        beats.push_back({rig.now(), chrome.hasTab() ? "tab" : "no tab"});
    });
    QObject::connect(&chrome, &ChromeDemoState::focusedChanged, [&] {
        beats.push_back({rig.now(), "focus " + std::to_string(chrome.focusedIndex())});
    });
    QObject::connect(&chrome, &ChromeDemoState::isOrderedChanged, [&] {
        beats.push_back({rig.now(), chrome.isOrdered() ? "ordered" : "form"});
    });
    // When the quantity's typing starts and ends.
    std::vector<std::pair<double, QString>> quantity;
    QObject::connect(&chrome, &ChromeDemoState::valuesChanged, [&] {
        if (!chrome.values()[2].isEmpty()) {
            quantity.push_back({rig.now(), chrome.values()[2]});
        }
    });

    runner.setActive(true);
    EXPECT_EQ(chrome.cursor()->point(), QPointF(570, 156));
    EXPECT_FALSE(chrome.cursor()->isVisible());
    rig.advanceTo(60);

    // Row i: move d, click after d (0.05), focus, 0.1, type n × 0.05, 0.2.
    const double row0 = 2.2, row1 = row0 + 0.9 + 0.05 + 0.1 + 7 * 0.05 + 0.2;
    const double row2 = row1 + 0.45 + 0.05 + 0.1 + 23 * 0.05 + 0.2;
    const double last = row2 + 0.45 + 0.05 + 0.1 + 3 * 0.05 + 0.2;
    expectBeats(beats, {
                           {1.6, "tab"},
                           {row0, "move to (480, 118)"},
                           {row0 + 0.9, "click"},
                           {row0 + 0.95, "focus 0"},
                           {row1, "move to (480, 150)"},
                           {row1 + 0.45, "click"},
                           {row1 + 0.5, "focus 1"},
                           {row2, "move to (480, 182)"},
                           {row2 + 0.45, "click"},
                           {row2 + 0.5, "focus 2"},
                           {last, "move to (382, 219)"},
                           {last + 0.5, "click"},
                           {last + 0.55, "focus -1"},
                           {last + 0.75, "ordered"},
                       });
    EXPECT_EQ(chrome.hasTabMotion(), DemoMotion::easeOut(0.3));
    EXPECT_EQ(chrome.isOrderedMotion(), DemoMotion::easeInOut(0.35));
    // "500" types in 0.15 s: three values, 0.05 apart, and the wait after the last.
    ASSERT_EQ(quantity.size(), 3u);
    EXPECT_NEAR(quantity.back().first - quantity.front().first, 0.1, 1e-6);
    EXPECT_NEAR(last - 0.2 - quantity.front().first, 0.15, 1e-6);
    EXPECT_EQ(chrome.values(),
              (QStringList{"Torvane", QString::fromUtf16(u"New hire, the \u1E97 factory"), "500"}));
    EXPECT_EQ(rig.source->pendingCount(), 0u);
}

TEST(ChromeDemo, ReducedMotionShowsTheOrderedCardWithoutFocusOrPointer) {
    DemoRig rig;
    DemoRig::setReduceMotion(true);
    ChromeDemoState chrome;
    DemoStageRunner runner;
    runner.setTimers(rig.timers.get());
    runner.setScript(&chrome);
    runner.setActive(true);
    EXPECT_TRUE(chrome.hasTab());
    EXPECT_TRUE(chrome.isOrdered());
    EXPECT_EQ(chrome.values()[0], QStringLiteral("Torvane"));
    EXPECT_EQ(chrome.focused(), std::nullopt);
    EXPECT_FALSE(chrome.cursor()->isVisible());
}

TEST(OffLimitsDemo, PasswordFocusOnlyWhileTheBulletsAreTyped) {
    const QString bullet(QChar(0x2022));
    EXPECT_EQ(OffLimitsDemoState::fullPassword(), bullet.repeated(10));
    OffLimitsDemoState off;
    DemoRig rig;
    DemoStageRunner runner;
    runner.setTimers(rig.timers.get());
    runner.setLoops(false);
    runner.setScript(&off);
    std::map<qsizetype, bool> focusedAt;
    std::vector<QString> passwords;
    QObject::connect(&off, &OffLimitsDemoState::passwordChanged, [&] {
        focusedAt[off.password().size()] = off.passwordFocused();
        passwords.push_back(off.password());
    });
    runner.setActive(true);
    EXPECT_FALSE(off.passwordFocused()) << "empty";
    rig.advanceTo(30);
    ASSERT_EQ(focusedAt.size(), 10u);
    for (qsizetype n = 1; n <= 10; ++n) {
        EXPECT_EQ(focusedAt[n], n < 10) << n << " bullets";
    }
    for (const QString& p : passwords) {
        EXPECT_EQ(p, bullet.repeated(p.size())) << "only bullets";
    }
}

TEST(OffLimitsDemo, SignInBlursAtTheThirdBulletAndTheBankBeforeThePointerPasses) {
    DemoRig rig;
    OffLimitsDemoState off;
    DemoStageRunner runner;
    runner.setTimers(rig.timers.get());
    runner.setLoops(false);
    runner.setScript(&off);

    Beats beats;
    listenToPointer(rig, off.cursor(), beats);
    QObject::connect(&off, &OffLimitsDemoState::signInHiddenChanged, [&] {
        beats.push_back({rig.now(), "sign-in away, " + std::to_string(off.password().size())});
    });
    QObject::connect(&off, &OffLimitsDemoState::bankHiddenChanged, [&] {
        beats.push_back({rig.now(), "bank away"});
    });
    double titleDone = -1;
    QObject::connect(&off, &OffLimitsDemoState::typedChanged, [&] {
        if (off.typed() == QString::fromUtf16(OffLimitsDemoState::slideTitle)) {
            titleDone = rig.now();
        }
    });

    runner.setActive(true);
    EXPECT_EQ(off.cursor()->point(), QPointF(570, 156));
    rig.advanceTo(30);
    EXPECT_EQ(demoPrefixes(QString::fromUtf16(OffLimitsDemoState::slideTitle)).size(), 17);
    const double T = 2.47;
    // The last character shows 0.06 before the typing's end.
    EXPECT_NEAR(titleDone, T - 0.06, 1e-6);
    expectBeats(beats, {
                           {0.5, "move to (496, 84)"},
                           {1.4, "click"},
                           {T + 0.74, "sign-in away, 3"},
                           {T + 2.3, "move to (377, 112)"},
                           {T + 2.9, "bank away"},
                           {T + 2.9, "move to (290, 142)"},
                           {T + 4.3, "move to (446, 182)"},
                           {T + 5.3, "click"},
                       });
    EXPECT_EQ(off.signInHiddenMotion(), DemoMotion::spring(0.45, 0.8));
    EXPECT_EQ(off.bankHiddenMotion(), DemoMotion::spring(0.45, 0.8));
    EXPECT_EQ(rig.now(), 30);
    EXPECT_EQ(rig.source->pendingCount(), 0u);
}

TEST(OffLimitsDemo, ResetAndReducedMotion) {
    DemoRig rig;
    DemoRig::setReduceMotion(true);
    OffLimitsDemoState off;
    DemoStageRunner runner;
    runner.setTimers(rig.timers.get());
    runner.setScript(&off);
    runner.setActive(true);
    EXPECT_EQ(off.typed(), QString::fromUtf16(OffLimitsDemoState::slideTitle));
    EXPECT_EQ(off.password(), OffLimitsDemoState::fullPassword());
    EXPECT_FALSE(off.passwordFocused());
    EXPECT_TRUE(off.signInHidden());
    EXPECT_TRUE(off.bankHidden());
    EXPECT_FALSE(off.cursor()->isVisible());
    off.reset();
    EXPECT_EQ(off.typed(), QString());
    EXPECT_EQ(off.password(), QString());
    EXPECT_FALSE(off.signInHidden());
    EXPECT_FALSE(off.bankHidden());
}

TEST(UnlockDemoLayout, PointsOfBothVariants) {
    using namespace UnlockDemoLayout;
    EXPECT_EQ(point(thisComputer, field, 50), QPointF(489, 130));
    EXPECT_EQ(point(thisComputer, unlockButton, 4), QPointF(380, 162));
    EXPECT_EQ(startPoint, QPointF(168, 270));
    UnlockDemoState unlock;
    struct Row {
        bool recovery;
        QPointF first;
        double typingEnd;
        qsizetype codeLength;
    };
    for (const Row& r : {Row{true, {108, 82}, 4.965, 39}, Row{false, {169, 88}, 4.41, 9}}) {
        unlock.setUsingRecoveryCode(r.recovery);
        EXPECT_EQ(unlock.firstTarget(), r.first) << r.recovery;
        EXPECT_NEAR(unlock.typingEnd(), r.typingEnd, 1e-9) << r.recovery;
        EXPECT_EQ(unlock.code().size(), r.codeLength);
    }
    // Only "Account" is highlighted.
    int highlighted = 0;
    for (const QVariant& row : unlock.sidebar()) {
        if (row.toMap().value("highlighted").toBool()) {
            ++highlighted;
            EXPECT_EQ(row.toMap().value("label").toString(), QStringLiteral("Account"));
        }
    }
    EXPECT_EQ(highlighted, 1);
}

TEST(UnlockDemo, BeatsOfBothVariants) {
    for (const bool recovery : {true, false}) {
        DemoRig rig;
        UnlockDemoState unlock;
        unlock.setUsingRecoveryCode(recovery);
        DemoStageRunner runner;
        runner.setTimers(rig.timers.get());
        runner.setLoops(false);
        runner.setScript(&unlock);
        Beats beats;
        listenToPointer(rig, unlock.cursor(), beats);
        QObject::connect(&unlock, &UnlockDemoState::codeShownChanged, [&] {
            beats.push_back({rig.now(), "code shown"});
        });
        QObject::connect(&unlock, &UnlockDemoState::unlockedChanged, [&] {
            beats.push_back({rig.now(), "unlocked"});
        });
        double typingStarts = -1;
        QObject::connect(&unlock, &UnlockDemoState::typedChanged, [&] {
            if (typingStarts < 0 && !unlock.typed().isEmpty()) {
                typingStarts = rig.now();
            }
        });
        runner.setActive(true);
        rig.advanceTo(30);
        const double U = recovery ? 4.965 : 4.41;
        expectBeats(beats, {
                               {0.5, "move to " + pointText(unlock.firstTarget())},
                               {1.4, "click"},
                               {1.45, "code shown"},
                               {2.65, "move to (489, 130)"},
                               {3.55, "click"},
                               {U + 0.4, "move to (380, 162)"},
                               {U + 0.85, "click"},
                               {U + 0.9, "unlocked"},
                           });
        EXPECT_NEAR(typingStarts, 3.6, 1e-6);
        EXPECT_EQ(unlock.typed(), unlock.code()) << "the field ends with the code shown";
        EXPECT_EQ(unlock.codeShownMotion(), DemoMotion::easeOut(recovery ? 0.2 : 0.25));
        EXPECT_EQ(unlock.unlockedMotion(), DemoMotion::spring(0.4, 0.7));
    }
}

TEST(DemoMarkedText, OnlyTheFirstOccurrenceOfAPhraseIsMarked) {
    struct Row {
        const char* text;
        const char* phrase;
        std::optional<std::pair<qsizetype, qsizetype>> range;
    };
    const std::vector<Row> rows{
        {"fill out your form, then fill out your form", "fill out your form", {{0, 18}}},
        {"so excited for your intro talk on Friday!", "intro talk on Friday", {{20, 20}}},
        {"Intro talk on friday", "intro talk on Friday", std::nullopt},
        {"Welcome, Torvane!!", "", std::nullopt},
        {"", "phrase", std::nullopt},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(demoMarkRange(QString::fromUtf8(r.text), QString::fromUtf8(r.phrase)), r.range)
            << r.text;
    }
}

TEST(DemoMarkedText, TheMarkedWordsAndTheSpacesTheMarkRunsOver) {
    const auto words =
        demoMarkedWords(QStringLiteral("so excited for your intro talk on Friday! yes"),
                        QStringLiteral("intro talk on Friday"));
    std::string shown;
    for (const DemoMarkedWord& w : words) {
        shown += (w.marked ? "[" : "") + w.text.toStdString() + (w.marked ? "]" : "") +
                 (w.joinsNext ? "_" : "") + (w.last ? "." : " ");
    }
    EXPECT_EQ(shown, "so excited for your [intro]_ [talk]_ [on]_ [Friday!] yes.");
    EXPECT_TRUE(demoMarkedWords(QStringLiteral("plain"), QStringLiteral("none"))[0].last);
    EXPECT_TRUE(demoMarkedWords(QString(), QStringLiteral("x")).empty());
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
