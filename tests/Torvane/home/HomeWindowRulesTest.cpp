// The Home window's rules as tables: the zoom steps and what they store, the size table at
// each zoom, the thread pane's width and what it remembers, the split view's panes, the
// window's growth on its screen and its focus stretches, and the fonts by zoom.

#include "Torvane/home/window/HomeFonts.h"
#include "Torvane/home/window/HomeSizes.h"
#include "Torvane/home/window/HomeSplitController.h"
#include "Torvane/home/window/HomeThreadPane.h"
#include "Torvane/home/window/HomeWindowSize.h"
#include "Torvane/home/window/HomeZoom.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::home;

namespace {

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "home_window_rules_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication instance(argc, argv);
    return instance;
}

// Preferences on a file of the test's own, a hand-moved clock, and the zoom and pane on them.
struct Rig {
    Rig() { app(); }
    QTemporaryDir dir;
    identity::UserDefaults defaults{dir.filePath("d.ini")};
    identity::test::ManualClock clock;
    std::unique_ptr<HomeZoom> zoom = std::make_unique<HomeZoom>(defaults, clock);
    std::unique_ptr<HomeThreadPane> pane = std::make_unique<HomeThreadPane>(defaults, *zoom);

    void zoomTo(double scale) {
        while (zoom->scale() < scale) {
            zoom->zoomIn();
        }
        while (zoom->scale() > scale) {
            zoom->zoomOut();
        }
    }
    // A new zoom and pane on what this one stored, as at the next launch.
    void relaunch() {
        pane.reset();
        zoom = std::make_unique<HomeZoom>(defaults, clock);
        pane = std::make_unique<HomeThreadPane>(defaults, *zoom);
    }
};

void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
}

} // namespace

// ---- zoom ----------------------------------------------------------------------------------

TEST(HomeZoomTest, StartsOnTheStoredStepOrAtOne) {
    struct Case {
        std::optional<std::string> stored;
        double scale;
    };
    for (const auto& c : std::vector<Case>{{std::nullopt, 1},
                                           {"1.2", 1},
                                           {"3", 1},
                                           {"0", 1},
                                           {"zoom", 1},
                                           {"1.75", 1.75},
                                           {"0.85", 0.85}}) {
        Rig rig;
        if (c.stored) {
            rig.defaults.set(HomeZoom::key, *c.stored);
        }
        rig.relaunch();
        EXPECT_EQ(rig.zoom->scale(), c.scale) << c.stored.value_or("none");
        EXPECT_FALSE(rig.zoom->changedAt());
        // A value that matches no step stays stored until the next change.
        EXPECT_EQ(rig.defaults.string(HomeZoom::key), c.stored);
    }
}

TEST(HomeZoomTest, StepsUpDownAndBackStoringEachStep) {
    Rig rig;
    auto& zoom = *rig.zoom;
    EXPECT_TRUE(zoom.canZoomIn());
    EXPECT_TRUE(zoom.canZoomOut());
    zoom.zoomIn();
    EXPECT_EQ(zoom.scale(), 1.15);
    EXPECT_EQ(rig.defaults.string(HomeZoom::key), "1.15");
    EXPECT_EQ(zoom.changedAt(), rig.clock.uptime());

    rig.zoomTo(0.85);
    EXPECT_FALSE(zoom.canZoomOut());
    std::vector<double> passed;
    for (int i = 0; i < 6; ++i) {
        zoom.zoomIn();
        passed.push_back(zoom.scale());
    }
    EXPECT_EQ(passed, (std::vector<double>{1, 1.15, 1.3, 1.5, 1.75, 2}));
    EXPECT_FALSE(zoom.canZoomIn());

    // A seventh changes nothing, not even when it last changed or what is stored.
    const auto at = zoom.changedAt();
    rig.clock.advance(5);
    QSignalSpy scaled(&zoom, &HomeZoom::scaleChanged);
    QSignalSpy changed(&zoom, &HomeZoom::changedAtChanged);
    zoom.zoomIn();
    EXPECT_EQ(zoom.scale(), 2);
    EXPECT_EQ(zoom.changedAt(), at);
    EXPECT_EQ(scaled.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(rig.defaults.string(HomeZoom::key), "2");

    rig.zoomTo(0.85);
    zoom.zoomOut();
    EXPECT_EQ(zoom.scale(), 0.85);

    // The next launch starts on the same step.
    rig.zoomTo(1.5);
    rig.relaunch();
    EXPECT_EQ(rig.zoom->scale(), 1.5);
}

TEST(HomeZoomTest, ResetAlwaysCountsAsAChange) {
    Rig rig;
    auto& zoom = *rig.zoom;
    rig.zoomTo(1.5);
    zoom.reset();
    EXPECT_EQ(zoom.scale(), 1);
    EXPECT_EQ(rig.defaults.string(HomeZoom::key), "1");

    // At 1 the scale stays and tells nobody, but the moment is new.
    rig.clock.advance(3);
    QSignalSpy scaled(&zoom, &HomeZoom::scaleChanged);
    QSignalSpy changed(&zoom, &HomeZoom::changedAtChanged);
    zoom.reset();
    EXPECT_EQ(zoom.changedAt(), rig.clock.uptime());
    EXPECT_EQ(scaled.count(), 0);
    EXPECT_EQ(changed.count(), 1);
}

TEST(HomeZoomTest, CardsMoveHalfAsFar) {
    const std::vector<std::pair<double, double>> cases{
        {0.85, 0.925}, {1, 1}, {1.15, 1.075}, {1.3, 1.15}, {1.5, 1.25}, {1.75, 1.375}, {2, 1.5}};
    for (const auto& [scale, card] : cases) {
        EXPECT_DOUBLE_EQ(HomeZoom::cardScaleOf(scale), card) << scale;
    }
}

// ---- sizes ---------------------------------------------------------------------------------

TEST(HomeSizesTest, LengthsFollowTheZoom) {
    struct Case {
        double zoom;
        double trafficLightDrop, sidebarTop, listLeast, attachmentInset, attachmentRemoveInset;
    };
    for (const auto& c :
         std::vector<Case>{{1, 0, 57, 360, 8, 4},
                           {2, 18, 8 + 72 + 26, 720, 16, 8},
                           {0.85, -2.7, 8 + 36 * 0.85 + 13 * 0.85, 306, 6.8, 3.4}}) {
        const HomeSizes sizes(c.zoom);
        EXPECT_NEAR(sizes.trafficLightDrop(), c.trafficLightDrop, 1e-9) << c.zoom;
        EXPECT_NEAR(sizes.sidebarTop(), c.sidebarTop, 1e-9) << c.zoom;
        EXPECT_NEAR(sizes.listLeast(), c.listLeast, 1e-9) << c.zoom;
        EXPECT_NEAR(sizes.attachmentInset(), c.attachmentInset, 1e-9) << c.zoom;
        EXPECT_NEAR(sizes.attachmentRemoveInset(), c.attachmentRemoveInset, 1e-9) << c.zoom;
        EXPECT_EQ(HomeSizes::headerTop, 8);
        EXPECT_DOUBLE_EQ(sizes.unscaled(sizes.scaled(17.5)), 17.5);
        EXPECT_EQ(sizes.card().zoom(), c.zoom);
    }
}

TEST(HomeSizesTest, CardMetricsAtEachCardZoom) {
    for (const double c : {0.925, 1.0, 1.5}) {
        const HomeCardSizes card(c);
        EXPECT_NEAR(card.width(), 340 * c, 1e-9);
        EXPECT_NEAR(card.maxWidth(), 346 * c, 1e-9);
        EXPECT_NEAR(card.dragArea(), 26.5 * c, 1e-9);
        EXPECT_NEAR(card.contentTop(), 25.5 * c, 1e-9);
        EXPECT_NEAR(card.footerHeight(), 50.25 * c, 1e-9);
        EXPECT_NEAR(card.barWidth(), 328 * c, 1e-9);
        EXPECT_NEAR(card.bar(), 36 * c, 1e-9);
        EXPECT_NEAR(card.optionChrome(), 28 * c, 1e-9);
        EXPECT_NEAR(card.height(100, 20), 120 + 34.5 * c, 1e-9);
        EXPECT_NEAR(card.foldedBar(0), 6 * c, 1e-9);
        EXPECT_NEAR(card.foldedBar(3), 96 * c, 1e-9);
        // Never below the least content height.
        EXPECT_NEAR(card.contentAboveControls(), 216 * c, 1e-9);
        EXPECT_NEAR(card.maxSuggestion(), 276.75 * c, 1e-9);
        EXPECT_GE(card.maxSuggestion(), card.minContent());
    }
}

TEST(HomeSizesTest, TheAloneBadgeRisesAboveAFooterRowWithinItsReach) {
    // The reach is twice the 10 × zoom gap plus the badge's height; the footer row's span is
    // measured up from the pane's bottom.
    struct Case {
        double zoom;
        std::optional<HomeSizes::Span> footer;
        double badgeHeight;
        double lift;
    };
    for (const auto& c : std::vector<Case>{
             {1, std::nullopt, 30, 0},            // no footer row on screen
             {1, HomeSizes::Span{0, 80}, 30, 80}, // the composer at the very bottom
             {1, HomeSizes::Span{49.5, 90}, 30, 90},
             {1, HomeSizes::Span{50, 90}, 30, 0}, // just out of reach
             {1, HomeSizes::Span{19, 90}, 0, 90}, // the first pass, before the badge is measured
             {1, HomeSizes::Span{20, 90}, 0, 0},
             {2, HomeSizes::Span{60, 200}, 30, 200},
             {2, HomeSizes::Span{70, 200}, 30, 0},
             {0.85, HomeSizes::Span{16.9, 40}, 0, 40},
             {0.85, HomeSizes::Span{17, 40}, 0, 0}}) {
        const HomeSizes sizes(c.zoom);
        const auto where = c.footer ? std::to_string(c.footer->first) : std::string("none");
        EXPECT_DOUBLE_EQ(sizes.aloneBadgeLift(c.footer, c.badgeHeight), c.lift)
            << c.zoom << " " << where;
        // As QML hands it over: {lower, upper}, or null.
        const QVariant value =
            c.footer
                ? QVariant(QVariantMap{{"lower", c.footer->first}, {"upper", c.footer->second}})
                : QVariant();
        EXPECT_DOUBLE_EQ(sizes.aloneBadgeLift(value, c.badgeHeight), c.lift)
            << c.zoom << " " << where;
    }
    EXPECT_EQ(HomeSizes(1).aloneBadgeLift(QVariant(QVariantMap{{"lower", 0}}), 30), 0)
        << "half a span is no span";
    EXPECT_EQ(HomeSizes(1).aloneBadgeLift(QVariant::fromValue(nullptr), 30), 0);
}

// ---- the thread pane's width ---------------------------------------------------------------

TEST(HomeThreadPaneTest, WidthBesideTheList) {
    struct Case {
        double zoom, total, list, width;
    };
    for (const auto& c : std::vector<Case>{
             {1, 1000, 361, 500}, {1, 700, 361, 339}, {2, 2000, 721, 1000}, {2, 1500, 721, 779}}) {
        Rig rig;
        rig.zoomTo(c.zoom);
        EXPECT_DOUBLE_EQ(rig.pane->width(c.total, c.list), c.width) << c.zoom << " " << c.total;
    }
}

TEST(HomeThreadPaneTest, RoomBesideTheListFollowsWidthAndZoom) {
    Rig rig;
    auto& pane = *rig.pane;
    // Before the first measure there is room.
    EXPECT_TRUE(pane.roomBesideList());
    QSignalSpy room(&pane, &HomeThreadPane::roomBesideListChanged);
    pane.setSplitWidth(660);
    EXPECT_FALSE(pane.roomBesideList());
    pane.setSplitWidth(661);
    EXPECT_TRUE(pane.roomBesideList());
    EXPECT_EQ(room.count(), 2);
    rig.zoomTo(2);
    EXPECT_FALSE(pane.roomBesideList());
    pane.setSplitWidth(1321);
    EXPECT_TRUE(pane.roomBesideList());
}

TEST(HomeThreadPaneTest, DragsRememberAShareAndLowerTheLeastWidth) {
    struct Case {
        double width, total, fraction, minWidth;
    };
    // Each row starts from the defaults at zoom 1.
    for (const auto& c : std::vector<Case>{{100, 1000, 0.2, 100},
                                           {950, 1000, 0.9, 400},
                                           {350, 1000, 0.35, 350},
                                           {600, 1000, 0.6, 400},
                                           {350, 0, 0.5, 400}}) {
        Rig rig;
        rig.pane->resized(c.width, c.total);
        EXPECT_DOUBLE_EQ(rig.pane->fraction(), c.fraction) << c.width << " of " << c.total;
        EXPECT_DOUBLE_EQ(rig.pane->minWidth(), c.minWidth) << c.width << " of " << c.total;
    }
    Rig rig;
    rig.pane->resized(350, 1000);
    rig.pane->resized(600, 1000);
    EXPECT_DOUBLE_EQ(rig.pane->minWidth(), 350);
    rig.relaunch();
    EXPECT_DOUBLE_EQ(rig.pane->fraction(), 0.6);
    EXPECT_DOUBLE_EQ(rig.pane->minWidth(), 350);

    // At zoom 2 the least width is kept at zoom 1.
    Rig zoomed;
    zoomed.zoomTo(2);
    zoomed.pane->resized(600, 1500);
    EXPECT_DOUBLE_EQ(zoomed.pane->minWidth(), 300);
}

TEST(HomeThreadPaneTest, LoadsWhatItCanAndNeverWritesWhileLoading) {
    struct Case {
        std::string stored;
        double fraction, minWidth;
    };
    for (const auto& c : std::vector<Case>{{R"({"fraction":0.95})", 0.95, 400},
                                           {R"({"minWidth":250})", 0.5, 250},
                                           {R"({"fraction":0.3,"minWidth":320})", 0.3, 320},
                                           {"not json", 0.5, 400},
                                           {"[1,2]", 0.5, 400}}) {
        Rig rig;
        rig.defaults.set(HomeThreadPane::key, c.stored);
        rig.relaunch();
        EXPECT_DOUBLE_EQ(rig.pane->fraction(), c.fraction) << c.stored;
        EXPECT_DOUBLE_EQ(rig.pane->minWidth(), c.minWidth) << c.stored;
        EXPECT_EQ(rig.defaults.string(HomeThreadPane::key), c.stored);
    }
    Rig rig;
    EXPECT_FALSE(rig.defaults.contains(HomeThreadPane::key));
    // Every write saves both keys, also one of the value held.
    rig.pane->setFraction(0.5);
    EXPECT_EQ(rig.defaults.string(HomeThreadPane::key), R"({"fraction":0.5,"minWidth":400})");
}

// ---- the split view's panes ----------------------------------------------------------------

TEST(HomeSplitControllerTest, PanesByThreadRoomAndZoom) {
    struct Case {
        bool chat;
        double width, zoom;
        bool logCollapsed, threadCollapsed;
    };
    for (const auto& c : std::vector<Case>{{false, 1000, 1, false, true},
                                           {true, 1000, 1, false, false},
                                           {true, 661, 1, false, false},
                                           {true, 660, 1, true, false},
                                           {true, 1300, 2, true, false},
                                           {false, 500, 1, false, true}}) {
        Rig rig;
        rig.zoomTo(c.zoom);
        HomeSplitController split(*rig.pane, *rig.zoom);
        rig.pane->setSplitWidth(c.width);
        split.setWidth(c.width);
        split.setShowsChat(c.chat);
        settle();
        EXPECT_EQ(split.logCollapsed(), c.logCollapsed) << c.chat << " " << c.width;
        EXPECT_EQ(split.threadCollapsed(), c.threadCollapsed) << c.chat << " " << c.width;
        EXPECT_EQ(split.dividerDraggable(), !c.logCollapsed && !c.threadCollapsed);
        EXPECT_DOUBLE_EQ(split.logLeast(), 360 * c.zoom);
        EXPECT_DOUBLE_EQ(split.threadLeast(), 300 * c.zoom);
        if (c.logCollapsed) {
            EXPECT_DOUBLE_EQ(split.shownThreadWidth(), c.width);
        }
    }
}

TEST(HomeSplitControllerTest, OpensAtTheRememberedWidthAndSavesOnlyRealDrags) {
    Rig rig;
    HomeSplitController split(*rig.pane, *rig.zoom);
    rig.pane->setSplitWidth(1000);
    split.setWidth(1000);
    split.setShowsChat(true);
    settle();
    EXPECT_DOUBLE_EQ(split.shownThreadWidth(), 500);
    EXPECT_DOUBLE_EQ(split.logWidth(), 499);

    // A press on the divider that moves nothing saves nothing.
    split.beginDrag();
    split.endDrag();
    EXPECT_FALSE(rig.defaults.contains(HomeThreadPane::key));

    split.beginDrag();
    split.dragTo(1000 - 1 - 350);
    split.endDrag();
    EXPECT_DOUBLE_EQ(rig.pane->fraction(), 0.35);
    EXPECT_DOUBLE_EQ(rig.pane->minWidth(), 350);

    // Closed and opened again, the thread takes the remembered width.
    split.setShowsChat(false);
    settle();
    EXPECT_TRUE(split.threadCollapsed());
    split.setShowsChat(true);
    settle();
    EXPECT_DOUBLE_EQ(split.shownThreadWidth(), 350);

    // A drag never takes the log below its least width nor the thread below its own.
    split.beginDrag();
    split.dragTo(100);
    EXPECT_DOUBLE_EQ(split.shownThreadWidth(), 1000 - 1 - 360);
    split.dragTo(990);
    EXPECT_DOUBLE_EQ(split.shownThreadWidth(), 300);
    split.endDrag();
}

TEST(HomeSplitControllerTest, ResizesAndZoomChanges) {
    Rig rig;
    HomeSplitController split(*rig.pane, *rig.zoom);
    rig.pane->setSplitWidth(1000);
    split.setWidth(1000);
    split.setShowsChat(true);
    settle();
    ASSERT_DOUBLE_EQ(split.shownThreadWidth(), 500);

    // The log takes a resize first; the divider is not set again.
    rig.pane->setSplitWidth(1200);
    split.setWidth(1200);
    settle();
    EXPECT_DOUBLE_EQ(split.shownThreadWidth(), 500);
    EXPECT_DOUBLE_EQ(split.logWidth(), 699);

    // Too narrow: the thread alone, with no divider to drag; back wide, the log returns and the
    // thread is sized again at the next layout.
    rig.pane->setSplitWidth(600);
    split.setWidth(600);
    settle();
    EXPECT_TRUE(split.logCollapsed());
    EXPECT_FALSE(split.dividerDraggable());
    split.beginDrag();
    split.dragTo(100);
    split.endDrag();
    EXPECT_FALSE(rig.defaults.contains(HomeThreadPane::key));
    rig.pane->setSplitWidth(1400);
    split.setWidth(1400);
    settle();
    EXPECT_FALSE(split.logCollapsed());
    EXPECT_DOUBLE_EQ(split.shownThreadWidth(), 700);

    // A zoom change sets the new least widths and sizes the thread again.
    rig.zoom->zoomIn();
    settle();
    EXPECT_DOUBLE_EQ(split.logLeast(), 360 * 1.15);
    EXPECT_DOUBLE_EQ(split.threadLeast(), 300 * 1.15);
    EXPECT_DOUBLE_EQ(split.shownThreadWidth(), 700);
    // At zoom 2 the log keeps its least width and the thread has what is left.
    rig.zoomTo(2);
    settle();
    EXPECT_FALSE(split.logCollapsed());
    EXPECT_DOUBLE_EQ(split.shownThreadWidth(), 1400 - 721);
}

TEST(HomeSplitControllerTest, AThreadOpenedBeforeTheFirstLayoutIsSizedAtIt) {
    Rig rig;
    HomeSplitController split(*rig.pane, *rig.zoom);
    split.setShowsChat(true);
    settle();
    EXPECT_TRUE(split.threadNeedsSizing());
    rig.pane->setSplitWidth(1000);
    split.setWidth(1000);
    settle();
    EXPECT_FALSE(split.threadNeedsSizing());
    EXPECT_DOUBLE_EQ(split.shownThreadWidth(), 500);
}

// ---- the window on its screen --------------------------------------------------------------

TEST(HomeWindowSizeTest, GrowsSmallWindowsAboutTheirCentreInsideTheScreen) {
    struct Case {
        const char* name;
        QRectF frame, visible;
        std::optional<QRectF> grown;
    };
    const QRectF laptop(0, 25, 1440, 875);
    const std::vector<Case> cases{
        {"small", QRectF(320, 200, 800, 500), laptop, QRectF(260, 143.5, 920, 613)},
        {"wide screen", QRectF(0, 0, 800, 500), QRectF(0, 0, 2560, 1400), QRectF(0, 0, 1280, 900)},
        {"large enough", QRectF(0, 25, 1000, 700), laptop, std::nullopt},
        {"wide but short", QRectF(100, 100, 1100, 400), laptop, QRectF(100, 25, 1100, 613)},
        {"narrow screen", QRectF(0, 0, 600, 400), QRectF(0, 0, 800, 600), QRectF(0, 0, 800, 596)},
        {"at the edge", QRectF(1200, 700, 200, 150), laptop, QRectF(520, 287, 920, 613)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HomeWindowSize::grown(c.frame, c.visible), c.grown) << c.name;
    }
}

// A saved frame is taken again only while a screen holds its title strip: the whole strip's
// height from the frame's top edge and enough of its width to grab; then it is fitted into that
// screen's area.
TEST(HomeWindowSizeTest, TakesASavedFrameAgainOnlyWhileAScreenHoldsItsTitleBar) {
    struct Case {
        const char* name;
        QRect frame;
        std::optional<QRect> taken;
    };
    const QRect left(0, 0, 1920, 1400);
    const QRect right(1920, 0, 1280, 1024);
    const std::vector<Case> cases{
        {"inside", QRect(100, 80, 1200, 900), QRect(100, 80, 1200, 900)},
        {"on the second screen", QRect(2000, 50, 1000, 800), QRect(2000, 50, 1000, 800)},
        {"reaching past the bottom", QRect(100, 900, 1200, 900), QRect(100, 500, 1200, 900)},
        {"reaching past the right", QRect(1800, 80, 1200, 900), QRect(720, 80, 1200, 900)},
        {"taller than its screen", QRect(2000, 10, 1000, 1300), QRect(2000, 0, 1000, 1024)},
        {"title bar above the screen", QRect(100, -10, 1200, 900), std::nullopt},
        {"right of every screen", QRect(3300, 100, 1200, 900), std::nullopt},
        {"a sliver on the screen", QRect(3200 - 60, 100, 1200, 900), std::nullopt},
        {"below the short screen", QRect(2000, 1100, 800, 600), std::nullopt},
        {"empty", QRect(), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HomeWindowSize::restorable(c.frame, {left, right}), c.taken) << c.name;
    }
}

TEST(HomeWindowSizeTest, ReportsEachActiveStretchOnce) {
    app();
    QTemporaryDir dir;
    identity::UserDefaults defaults(dir.filePath("d.ini"));
    identity::test::ManualClock clock;
    identity::test::ManualScheduler scheduler;
    identity::test::FakeAnalyticsClient client;
    identity::NativeAnalytics analytics(client, defaults, clock, scheduler, {});
    HomeWindowSize size;
    size.analytics = &analytics;
    size.clock = &clock;
    auto focused = [&] {
        std::vector<double> out;
        for (const auto& p : analytics.pending()) {
            if (p.event == "home_focused") {
                out.push_back(p.properties.at("duration").to_number<double>());
            }
        }
        return out;
    };
    size.focusChanged(true);
    clock.advance(1);
    // A second activation keeps the first start.
    size.focusChanged(true);
    clock.advance(1.5);
    size.focusChanged(false);
    EXPECT_EQ(focused(), std::vector<double>{2500});
    size.focusChanged(false);
    size.closing();
    EXPECT_EQ(focused(), std::vector<double>{2500});
    size.focusChanged(true);
    clock.advance(0.25);
    size.closing();
    EXPECT_EQ(focused(), (std::vector<double>{2500, 250}));
}

// ---- fonts ---------------------------------------------------------------------------------

TEST(HomeFontsTest, StylesAndSizesGrowWithTheZoom) {
    app();
    const auto& fonts = HomeFonts::shared();
    struct Case {
        const char* style;
        double zoom, pixels;
        QFont::Weight weight;
    };
    for (const auto& c : std::vector<Case>{{"title2", 1, 17, QFont::Normal},
                                           {"title2", 1.5, 25.5, QFont::Normal},
                                           {"caption", 2, 20, QFont::Normal},
                                           {"title", 2, 44, QFont::Normal},
                                           {"headline", 1, 13, QFont::DemiBold},
                                           {"unknown", 1.15, 13 * 1.15, QFont::Normal}}) {
        EXPECT_DOUBLE_EQ(fonts.pixelSize(c.style, c.zoom), c.pixels) << c.style;
        const QFont font = fonts.font(c.style, c.zoom);
        EXPECT_EQ(font.pixelSize(), int(std::lround(c.pixels))) << c.style;
        EXPECT_EQ(font.weight(), c.weight) << c.style;
    }
    EXPECT_EQ(fonts.font("title2", 1.5, QFont::DemiBold).weight(), QFont::DemiBold);
    EXPECT_EQ(fonts.sizedFont(13, 0.85).pixelSize(), 11);
    EXPECT_EQ(fonts.defaultFont(1).pixelSize(), 13);
    EXPECT_EQ(fonts.defaultFont(1.15).pixelSize(), 15);
    // The cards' text follows the overlay text size also at zoom 1.
    HomeFonts overlay;
    overlay.setOverlayTextScale(1.2);
    EXPECT_DOUBLE_EQ(overlay.overlaySize("body", 1), 13 * 1.2);
    EXPECT_DOUBLE_EQ(overlay.overlaySize("body", HomeZoom::cardScaleOf(2)), 13 * 1.2 * 1.5);
}
