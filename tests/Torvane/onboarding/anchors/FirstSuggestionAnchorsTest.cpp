// The walkthrough's anchors and their registry over offscreen windows: which mark of a target a
// lookup takes, where its frame is, what a desktop of another's or a gone window answers, and
// how marks leave the registry; the targets as values; the callout placement and its connector.

#include "Torvane/onboarding/anchors/FirstSuggestionAnchor.h"
#include "Torvane/onboarding/anchors/FirstSuggestionPlacement.h"
#include "platform/windows/OverlayWindows.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <unordered_set>

using namespace torvane::onboarding::anchors;
using Side = FirstSuggestionPlacement::Side;

namespace {

// A shown window with `size` and a content item; its marks are made in it.
struct Window {
    explicit Window(QRect geometry = {100, 200, 400, 300}) {
        window.setGeometry(geometry);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // A mark of `target` over `rect` of the content.
    FirstSuggestionAnchor* mark(std::optional<FirstSuggestionTarget> target, QRectF rect) {
        auto* holder = new QQuickItem(window.contentItem());
        holder->setPosition(rect.topLeft());
        holder->setSize(rect.size());
        auto* anchor = new FirstSuggestionAnchor(holder);
        anchor->setTarget(std::move(target));
        return anchor;
    }
    QQuickWindow window;
};

class AnchorsTest : public ::testing::Test {
protected:
    void SetUp() override { registry().setDesktop(&desktops); }
    void TearDown() override { registry().setDesktop(nullptr); }
    static FirstSuggestionAnchors& registry() { return FirstSuggestionAnchors::shared(); }
    torvane::platform::windows::SimulatedOverlayWindows desktops;
};

} // namespace

TEST(FirstSuggestionTargetTest, TargetsAreEqualAndHashedByKindAndPayload) {
    const std::vector<FirstSuggestionTarget> all = {
        FirstSuggestionTarget::dock(),
        FirstSuggestionTarget::askRow(),
        FirstSuggestionTarget::mainApp(),
        FirstSuggestionTarget::detail(FirstSuggestionSurface::cursor),
        FirstSuggestionTarget::detail(FirstSuggestionSurface::inSitu),
        FirstSuggestionTarget::run(FirstSuggestionSurface::cursor),
        FirstSuggestionTarget::run(FirstSuggestionSurface::inSitu),
        FirstSuggestionTarget::askBox(),
        FirstSuggestionTarget::askHome(),
        FirstSuggestionTarget::tourNote(),
        FirstSuggestionTarget::tourComment(),
        FirstSuggestionTarget::cursorHint(),
        FirstSuggestionTarget::dockCard(),
        FirstSuggestionTarget::dockRow("a"),
        FirstSuggestionTarget::dockRow("b"),
        FirstSuggestionTarget::homeThread(),
        FirstSuggestionTarget::threadReply(),
    };
    std::unordered_set<FirstSuggestionTarget> set(all.begin(), all.end());
    EXPECT_EQ(set.size(), all.size()) << "every target is a place of its own";
    QHash<FirstSuggestionTarget, int> hash;
    for (const auto& t : all) {
        hash.insert(t, 1);
    }
    EXPECT_EQ(hash.size(), static_cast<qsizetype>(all.size()));
    EXPECT_EQ(FirstSuggestionTarget::dockRow("a"), FirstSuggestionTarget::dockRow("a"));
    EXPECT_NE(FirstSuggestionTarget::dockRow("a"), FirstSuggestionTarget::dockRow("b"));
    EXPECT_EQ(FirstSuggestionTarget::detail(FirstSuggestionSurface::inSitu).description(),
              "detail(inSitu)");
    EXPECT_EQ(FirstSuggestionTarget::dockRow("x1").description(), "dockRow(x1)");

    // From QML: a target through a variant, and nothing for undefined or another value.
    FirstSuggestionTargets factories;
    EXPECT_EQ(FirstSuggestionTarget::from(factories.dockRow("a")),
              FirstSuggestionTarget::dockRow("a"));
    EXPECT_EQ(FirstSuggestionTarget::from(factories.run("inSitu")),
              FirstSuggestionTarget::run(FirstSuggestionSurface::inSitu));
    EXPECT_FALSE(factories.detail("window").isValid()) << "no surface of that name";
    EXPECT_EQ(FirstSuggestionTarget::from(QVariant()), std::nullopt);
    EXPECT_EQ(FirstSuggestionTarget::from(QVariant(QStringLiteral("dock"))), std::nullopt);
}

TEST_F(AnchorsTest, ALookupTakesTheFirstLiveMarkOfItsTarget) {
    Window w;
    const auto dock = FirstSuggestionTarget::dock();
    auto* first = w.mark(dock, {10, 20, 50, 60});
    auto* second = w.mark(dock, {200, 100, 30, 40});
    // The frame: the mark's rectangle in the window's content, on screen.
    const QPointF origin = w.window.mapToGlobal(QPointF(0, 0));
    EXPECT_EQ(FirstSuggestionAnchor::screenFrame(dock),
              QRectF(origin + QPointF(10, 20), QSizeF(50, 60)));

    struct Case {
        const char* name;
        std::function<void()> change;
        std::optional<QRectF> frame; // relative to the window's content
    };
    const std::vector<Case> cases = {
        {"the first hidden: the second", [&] { first->parentItem()->setVisible(false); },
         QRectF(200, 100, 30, 40)},
        {"both hidden: none", [&] { second->setVisible(false); }, std::nullopt},
        {"the first shown again, empty: none",
         [&] {
             first->parentItem()->setVisible(true);
             first->parentItem()->setSize({0, 60});
         },
         std::nullopt},
        {"the first given a size again",
         [&] {
             first->parentItem()->setSize({50, 60});
         },
         QRectF(10, 20, 50, 60)},
        {"the first moved with its parent",
         [&] {
             first->parentItem()->setPosition({30, 40});
         },
         QRectF(30, 40, 50, 60)},
        {"the first retargeted, the second shown: the second",
         [&] {
             first->setTarget(FirstSuggestionTarget::dockCard());
             second->setVisible(true);
         },
         QRectF(200, 100, 30, 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const auto frame = FirstSuggestionAnchor::screenFrame(dock);
        if (c.frame) {
            EXPECT_EQ(frame, c.frame->translated(origin));
        } else {
            EXPECT_EQ(frame, std::nullopt);
        }
    }
    // The retargeted mark is found under its new target only.
    EXPECT_EQ(FirstSuggestionAnchor::screenFrame(FirstSuggestionTarget::dockCard()),
              QRectF(origin + QPointF(30, 40), QSizeF(50, 60)));
    EXPECT_EQ(FirstSuggestionAnchor::window(dock), &w.window);
}

TEST_F(AnchorsTest, TheMainAppGivesTheWholeWindowAndAnotherDesktopNoFrame) {
    Window w({50, 60, 640, 480});
    auto* small = w.mark(FirstSuggestionTarget::mainApp(), {10, 10, 20, 20});
    EXPECT_EQ(FirstSuggestionAnchor::screenFrame(FirstSuggestionTarget::mainApp()),
              QRectF(w.window.frameGeometry()))
        << "the window's frame, not the mark's";

    // The window is kept on desktop 1 while the user is on desktop 0.
    desktops.desktop = 0;
    desktops.windowDesktops[static_cast<std::uint32_t>(w.window.winId())] = 1;
    EXPECT_EQ(FirstSuggestionAnchor::screenFrame(FirstSuggestionTarget::mainApp()), std::nullopt);
    EXPECT_EQ(FirstSuggestionAnchor::window(FirstSuggestionTarget::mainApp()), nullptr);
    EXPECT_TRUE(FirstSuggestionAnchor::contains(&w.window)) << "its marks are still there";
    desktops.switchDesktop(1);
    EXPECT_TRUE(FirstSuggestionAnchor::screenFrame(FirstSuggestionTarget::mainApp()));

    QQuickWindow other;
    EXPECT_FALSE(FirstSuggestionAnchor::contains(&other));
    EXPECT_FALSE(FirstSuggestionAnchor::contains(nullptr));
    // A hidden window: no frame, never a stale one.
    w.window.hide();
    EXPECT_EQ(FirstSuggestionAnchor::screenFrame(FirstSuggestionTarget::mainApp()), std::nullopt);
    delete small;
}

TEST_F(AnchorsTest, AMarkLeavesTheRegistryWithItsItemOrItsTarget) {
    const auto before = registry().entryCount();
    {
        Window w;
        auto* a = w.mark(FirstSuggestionTarget::askBox(), {0, 0, 10, 10});
        auto* b = w.mark(FirstSuggestionTarget::askBox(), {0, 0, 10, 10});
        w.mark(FirstSuggestionTarget::dockRow("r1"), {0, 0, 10, 10});
        EXPECT_EQ(registry().entryCount(), before + 2);
        // Retargeted: the old entry stays while another mark carries it.
        a->setTarget(FirstSuggestionTarget::askHome());
        EXPECT_EQ(registry().entryCount(), before + 3);
        b->setTarget(std::nullopt);
        EXPECT_EQ(registry().entryCount(), before + 2) << "nobody carries askBox any more";
        EXPECT_EQ(FirstSuggestionAnchor::screenFrame(FirstSuggestionTarget::askBox()),
                  std::nullopt);
        delete a->parentItem();
        EXPECT_EQ(registry().entryCount(), before + 1) << "a destroyed mark leaves at once";
    }
    // The window went with every mark in it.
    EXPECT_EQ(registry().entryCount(), before);
    EXPECT_EQ(FirstSuggestionAnchor::screenFrame(FirstSuggestionTarget::dockRow("r1")),
              std::nullopt);
}

TEST_F(AnchorsTest, AMarkFillsItsParentTakesNoInputAndTellsOfEveryMove) {
    Window w;
    auto* holder = new QQuickItem(w.window.contentItem());
    holder->setSize({80, 30});
    auto* anchor = new FirstSuggestionAnchor(holder);
    EXPECT_EQ(anchor->size(), QSizeF(80, 30));
    EXPECT_EQ(anchor->acceptedMouseButtons(), Qt::NoButton);
    EXPECT_FALSE(anchor->acceptHoverEvents());
    EXPECT_FALSE(anchor->flags() & QQuickItem::ItemHasContents);

    QSignalSpy own(anchor, &FirstSuggestionAnchor::geometryChanged);
    QSignalSpy all(&FirstSuggestionAnchors::shared(), &FirstSuggestionAnchors::geometryChanged);
    anchor->setTarget(FirstSuggestionTarget::threadReply());
    EXPECT_EQ(all.count(), 1) << "registering tells";
    const std::vector<std::pair<const char*, std::function<void()>>> moves = {
        {"the parent grows", [&] { holder->setWidth(120); }},
        {"an ancestor moves", [&] { w.window.contentItem()->setX(5); }},
        {"the parent is hidden", [&] { holder->setVisible(false); }},
        {"the window moves", [&] { w.window.setX(w.window.x() + 15); }},
    };
    for (const auto& [name, move] : moves) {
        SCOPED_TRACE(name);
        const auto ownBefore = own.count();
        const auto allBefore = all.count();
        move();
        // A window's move comes back from the window system on a later turn.
        QCoreApplication::processEvents();
        EXPECT_GT(own.count(), ownBefore);
        EXPECT_GT(all.count(), allBefore);
    }
    EXPECT_EQ(anchor->size(), QSizeF(120, 30));
    // Into another window.
    Window other;
    const auto ownBefore = own.count();
    holder->setParentItem(other.window.contentItem());
    EXPECT_GT(own.count(), ownBefore);
    EXPECT_TRUE(FirstSuggestionAnchor::contains(&other.window));
    EXPECT_FALSE(FirstSuggestionAnchor::contains(&w.window));
}

TEST(FirstSuggestionPlacementTest, ACalloutGoesOutsideItsTargetAndStaysInItsBounds) {
    const QRectF bounds(0, 0, 1000, 800);
    const QSizeF size(200, 60);
    struct Case {
        const char* name;
        QRectF target;
        Side side;
        std::vector<QRectF> containers;
        QRectF expected;
    };
    const std::vector<Case> cases = {
        {"above", {400, 400, 100, 40}, Side::above, {}, {350, 322, 200, 60}},
        {"below", {400, 400, 100, 40}, Side::below, {}, {350, 458, 200, 60}},
        {"leading", {400, 400, 100, 40}, Side::leading, {}, {182, 390, 200, 60}},
        {"trailing", {400, 400, 100, 40}, Side::trailing, {}, {518, 390, 200, 60}},
        {"trailing at the right edge: pushed inside",
         {900, 400, 80, 40},
         Side::trailing,
         {},
         {800, 390, 200, 60}},
        {"above at the top: pushed down", {400, 10, 100, 40}, Side::above, {}, {350, 0, 200, 60}},
        {"below its card, not over it",
         {400, 400, 100, 40},
         Side::below,
         {{380, 380, 300, 200}, {0, 0, 10, 10}},
         {350, 598, 200, 60}},
        {"a container that does not hold it is ignored",
         {400, 400, 100, 40},
         Side::leading,
         {{450, 380, 300, 200}},
         {182, 390, 200, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FirstSuggestionPlacement::place(c.target, size, c.side, bounds, c.containers, 18),
                  c.expected);
    }
    EXPECT_EQ(FirstSuggestionPlacement::place({0, 0, 10, 10}, {2000, 900}, Side::below,
                                              {0, 0, 300, 200}, {}, 18),
              QRectF(0, 0, 300, 200))
        << "never larger than its bounds";
}

TEST(FirstSuggestionPlacementTest, AConnectorJoinsCalloutAndTargetAcrossTheirSharedBand) {
    using Points = std::vector<QPointF>;
    struct Case {
        const char* name;
        QRectF callout;
        QRectF target;
        Side side;
        Points expected;
    };
    const std::vector<Case> cases = {
        {"overlapping: none", {0, 0, 100, 100}, {50, 50, 100, 100}, Side::trailing, {}},
        {"trailing, sharing a band: straight",
         {200, 100, 100, 60},
         {100, 110, 50, 40},
         Side::trailing,
         {{200, 130}, {150, 130}}},
        {"trailing, the band clamps the target's middle",
         {200, 100, 100, 60},
         {100, 140, 50, 100},
         Side::trailing,
         {{200, 148}, {150, 148}}},
        {"trailing, no shared band: an elbow",
         {200, 0, 100, 40},
         {100, 200, 50, 40},
         Side::trailing,
         {{250, 40}, {250, 220}, {150, 220}}},
        {"leading, below the target: an elbow from its top",
         {0, 300, 100, 40},
         {200, 100, 50, 40},
         Side::leading,
         {{50, 300}, {50, 120}, {200, 120}}},
        {"above, sharing a band: straight",
         {100, 0, 200, 50},
         {150, 100, 40, 30},
         Side::above,
         {{170, 50}, {170, 100}}},
        {"below, no shared band: an elbow",
         {400, 300, 100, 40},
         {100, 100, 50, 40},
         Side::below,
         {{400, 320}, {125, 320}, {125, 140}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FirstSuggestionPlacement::connector(c.callout, c.target, c.side), c.expected);
    }
}
