// The dock's windows laid out from the dock's state, on windows and screens of the test's own:
// the rail's frame at each corner and the size it holds while it shrinks, the card beside its
// row, kept where the user dragged it and never moved under a held button, its width at each
// zoom, the impression and the read mark, hiding, the missing screen, the coalesced render and
// the teardown.
#include "Torvane/overlays/dock/AmbientDockPanel.h"

#include "tests/Torvane/identity/KeptAnalytics.h"
#include "tests/Torvane/overlays/dock/RecordingDockWindow.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <map>
#include <utility>

namespace torvane::overlays {
namespace {

using testing::RecordingDockWindow;

using identity::test::ManualScheduler;

struct FakeDock final : AmbientDockPanelModel {
    bool visible = true;
    AmbientDockPanelPlace where;
    std::vector<std::string> rows;
    double row = 38;
    bool repositioning = false;
    std::optional<std::string> open;
    bool suggestion = false;
    bool labels = false;
    bool hideRow = false;
    QSizeF openSize{52, 200};
    double height = 200;
    bool cardHovered = false;
    bool cardAway = false;
    std::optional<std::string> pinned;
    std::vector<std::string> pinnedCalls;
    std::vector<std::string> readMarks;
    std::function<bool()> insideRail, insideDetail;
    std::function<void()> changed;
    mutable int renders = 0;

    bool isVisible() const override {
        ++renders;
        return visible;
    }
    AmbientDockPanelPlace placement() const override { return where; }
    std::optional<int> rowOfItem(const std::string& id) const override {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i] == id) {
                return int(i);
            }
        }
        return std::nullopt;
    }
    double rowHeight() const override { return row; }
    bool isRepositioning() const override { return repositioning; }
    std::optional<std::string> openItemID() const override { return open; }
    bool openItemHasSuggestion() const override { return suggestion; }
    bool showsIconLabels() const override { return labels; }
    bool showsHideRow() const override { return hideRow; }
    QSizeF openPanelSize() const override { return openSize; }
    double dockHeight() const override { return height; }
    bool isCardHovered() const override { return cardHovered; }
    void setCardHovered(bool h) override { cardHovered = h; }
    bool isCardAway() const override { return cardAway; }
    void setCardAway(bool a) override { cardAway = a; }
    std::optional<std::string> pinnedItemID() const override { return pinned; }
    bool hasCard(const std::string&) const override { return true; }
    void pin(const std::string& id) override {
        pinned = id;
        pinnedCalls.push_back(id);
    }
    void markRead(const std::string& id) override { readMarks.push_back(id); }
    void installPointerTests(std::function<bool()> rail, std::function<bool()> detail) override {
        insideRail = std::move(rail);
        insideDetail = std::move(detail);
    }
    void observe(std::function<void()> c) override { changed = std::move(c); }
};

struct Panel {
    // `asking`: the pointer is asked of a desktop that answers later, by `answer`.
    explicit Panel(FakeDock& d, double zoom = 1, bool asking = false) {
        AmbientDockPanel::Dependencies deps;
        auto r = std::make_unique<RecordingDockWindow>();
        auto c = std::make_unique<RecordingDockWindow>();
        rail = r.get();
        card = c.get();
        deps.rail = std::move(r);
        deps.card = std::move(c);
        deps.screens = [this] { return screens; };
        deps.pointer = [this] {
            ++pointerReads;
            return pointer;
        };
        if (asking) {
            deps.askPointer = [this](std::function<void(QPointF)> a) {
                questions.push_back(std::move(a));
            };
        }
        deps.buttonsDown = [this] { return buttonsDown; };
        deps.homeZoom = [zoom] { return zoom; };
        deps.scheduler = &scheduler;
        deps.analytics = &kept.analytics;
        deps.setKeys = [this](bool on) { keys.push_back(on); };
        deps.giveBackKeys = [this] { ++keysGivenBack; };
        deps.removeKeys = [this] { ++keysRemoved; };
        panel = std::make_unique<AmbientDockPanel>(d, std::move(deps));
    }
    // The desktop answers every question out.
    void answer(QPointF at) {
        for (auto& a : std::exchange(questions, {})) {
            a(at);
        }
    }
    std::size_t impressions() const { return kept.recorded("suggestion_impression").size(); }

    identity::test::KeptAnalytics kept;
    ManualScheduler scheduler;
    std::vector<AmbientDockScreen> screens{{0, QRectF(0, 0, 1440, 875)}};
    QPointF pointer{-100, -100};
    int pointerReads = 0;
    std::vector<std::function<void(QPointF)>> questions;
    bool buttonsDown = false;
    std::vector<bool> keys;
    int keysGivenBack = 0;
    int keysRemoved = 0;
    RecordingDockWindow* rail = nullptr;
    RecordingDockWindow* card = nullptr;
    std::unique_ptr<AmbientDockPanel> panel;
};

TEST(AmbientDockPanel, TheRailRestsAtItsCornerAndHoldsItsSizeAMomentAfterShrinking) {
    struct Case {
        const char* corner;
        bool top, left;
        QRectF dockFrame, heldWindow;
    };
    const Case cases[] = {
        {"top right", true, false, {1372, 16, 52, 200}, {1124, 16, 300, 250}},
        {"bottom right", false, false, {1372, 659, 52, 200}, {1124, 609, 300, 250}},
        {"top left", true, true, {16, 16, 52, 200}, {16, 16, 300, 250}},
        {"bottom left", false, true, {16, 659, 52, 200}, {16, 609, 300, 250}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.corner);
        FakeDock d;
        d.where.isTop = c.top;
        d.where.isLeft = c.left;
        d.openSize = {300, 250};
        d.labels = true;
        d.height = 250;
        Panel p(d);
        p.panel->render();
        // The first render never holds: the window is the open rail.
        EXPECT_EQ(p.rail->at.size(), QSizeF(300, 250));
        EXPECT_FALSE(p.panel->heldWindowSize());
        ASSERT_TRUE(p.rail->shown);

        // The labels fold: the rail is 52 × 200, its window keeps 300 × 250 for a moment.
        d.labels = false;
        d.height = 200;
        p.panel->render();
        EXPECT_EQ(p.panel->dockFrame(), c.dockFrame);
        EXPECT_EQ(p.rail->at, c.heldWindow);

        // A change within the hold restarts it: the first release is called off, and the window
        // keeps the held size until the second.
        d.height = 190;
        p.panel->render();
        EXPECT_EQ(p.scheduler.made, 2u);
        ASSERT_EQ(p.scheduler.once.size(), 1u);
        EXPECT_EQ(p.scheduler.once[0].delay, AmbientDockPanel::openAnimationHold);
        EXPECT_EQ(p.rail->at.size(), QSizeF(300, 250));
        p.scheduler.fireAfter(AmbientDockPanel::openAnimationHold);
        EXPECT_EQ(p.rail->at, p.panel->dockFrame());
        EXPECT_FALSE(p.panel->heldWindowSize());
        // The content keeps the open size, aligned to the window's corner.
        EXPECT_EQ(p.rail->content, QRectF(c.left ? 0 : 52 - 300, c.top ? 0 : 190 - 250, 300, 250));
    }
}

TEST(AmbientDockPanel, NothingIsHeldWhileTheRailIsDraggedOrRepositioned) {
    FakeDock d;
    d.labels = true;
    d.openSize = {300, 250};
    d.height = 250;
    Panel p(d);
    p.panel->render();
    d.labels = false;
    d.height = 200;
    p.panel->setRailOriginOverride(QPointF(700, 300));
    EXPECT_EQ(p.panel->dockFrame(), QRectF(700, 300, 52, 200));
    EXPECT_EQ(p.rail->at, QRectF(700, 300, 52, 200));
    EXPECT_FALSE(p.panel->heldWindowSize());

    p.panel->setRailOriginOverride(std::nullopt);
    d.labels = true;
    d.height = 250;
    p.panel->render();
    ASSERT_EQ(p.scheduler.once.size(), 1u) << "the grown window's release waits";
    d.repositioning = true;
    d.labels = false;
    d.height = 200;
    p.panel->render();
    EXPECT_FALSE(p.panel->heldWindowSize());
    EXPECT_EQ(p.rail->at, p.panel->dockFrame());
    EXPECT_TRUE(p.scheduler.once.empty()) << "the release that waited is called off";
}

TEST(AmbientDockPanel, TheCardOpensBesideItsRowAtMost346TimesTheZoomWide) {
    struct Case {
        double homeZoom;
        double width;
    };
    for (const auto& c : {Case{1, 346}, Case{2, 519}, Case{0.85, 320.05}}) {
        FakeDock d;
        d.where.isTop = true;
        d.rows = {"a", "b", "c"};
        d.open = "b";
        Panel p(d, c.homeZoom);
        p.card->fitting = {1000, 120};
        p.panel->render();
        EXPECT_NEAR(p.card->at.width(), c.width, 1e-9);
        // Touching the rail on its inner side, centred on row 1 below the last row (top rail).
        EXPECT_NEAR(p.card->at.right(), p.panel->dockFrame().left(), 1e-9);
        const double centre = 16 + 8 + 38 + 5 + 1.5 * 38;
        EXPECT_DOUBLE_EQ(p.card->at.center().y(), centre);
    }
}

TEST(AmbientDockPanel, TheCardsPlaceFollowsTheRowsAndTheScreensEdges) {
    struct Case {
        const char* what;
        bool left;
        std::optional<std::string> open;
        bool hideRow;
        QSizeF fitting;
        QRectF card;
    };
    // A bottom-right rail of 200 on (0, 0, 1440, 875): its top at 659.
    const Case cases[] = {
        {"an unlisted item centres on row 0",
         false,
         "zz",
         false,
         {340, 100},
         {1372 - 340, 659 + 8 + 19 - 50, 340, 100}},
        {"the hide row above the rows",
         false,
         "a",
         true,
         {340, 100},
         {1372 - 340, 659 + 8 + 38 + 19 - 50, 340, 100}},
        {"a tall card keeps its bottom 16 above the edge",
         false,
         "a",
         false,
         {340, 600},
         {1372 - 340, 875 - 16 - 600, 340, 600}},
        {"a card taller than the screen is capped",
         false,
         "a",
         false,
         {340, 5000},
         {1372 - 340, 16, 340, 875 - 32}},
        {"a left rail opens the card to its right",
         true,
         "a",
         false,
         {340, 100},
         {68, 659 + 8 + 19 - 50, 340, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDock d;
        d.where.isLeft = c.left;
        d.rows = {"a", "b"};
        d.open = c.open;
        d.hideRow = c.hideRow;
        Panel p(d);
        p.card->fitting = c.fitting;
        p.panel->render();
        EXPECT_EQ(p.card->at, c.card);
        EXPECT_TRUE(p.card->shown);
        EXPECT_FALSE(p.card->ignores);
        EXPECT_EQ(p.card->content, QRectF(QPointF(0, 0), c.card.size()));
    }
}

TEST(AmbientDockPanel, ADraggedCardStaysWhereItWasLeftAndNeverMovesUnderAHeldButton) {
    FakeDock d;
    d.rows = {"a", "b"};
    d.open = "a";
    Panel p(d);
    p.panel->render();
    const QRectF beside = p.card->at;

    p.card->drag(QPointF(400, 300));
    EXPECT_TRUE(d.cardAway);
    // Its content grows: the top-left corner stays.
    p.card->fitting = {340, 180};
    p.panel->render();
    EXPECT_EQ(p.card->at, QRectF(400, 300, 340, 180));

    // While a button is down the card is neither moved nor resized.
    p.buttonsDown = true;
    p.card->fitting = {340, 200};
    p.panel->render();
    EXPECT_EQ(p.card->at, QRectF(400, 300, 340, 180));
    p.buttonsDown = false;

    // Back within a point of the rail: beside it again, and it follows the rail sideways.
    p.card->drag(QPointF(beside.left() + 0.5, 300));
    EXPECT_FALSE(d.cardAway);
    d.labels = true;
    d.openSize = {120, 200};
    p.panel->render();
    EXPECT_NEAR(p.card->at.right(), p.panel->dockFrame().left() + 0.5, 1e-9);
    EXPECT_EQ(p.card->at.top(), 300);

    // Another item is placed afresh beside the rail, and no longer away.
    p.card->drag(QPointF(400, 300));
    ASSERT_TRUE(d.cardAway);
    d.open = "b";
    p.panel->render();
    EXPECT_EQ(p.card->at.right(), p.panel->dockFrame().left());
    EXPECT_FALSE(d.cardAway);

    // A desktop change too.
    p.card->drag(QPointF(400, 300));
    p.panel->moveToActiveDesktop();
    EXPECT_EQ(p.card->at.right(), p.panel->dockFrame().left());
    EXPECT_FALSE(d.cardAway);
}

TEST(AmbientDockPanel, AnImpressionOncePerFreshShowingAndAReadMarkOnEveryRender) {
    FakeDock d;
    d.rows = {"a", "b"};
    d.open = "a";
    d.suggestion = true;
    Panel p(d);
    p.panel->render();
    p.panel->render();
    EXPECT_EQ(p.impressions(), 1u);
    EXPECT_EQ(d.readMarks, (std::vector<std::string>{"a", "a"}));
    const auto first = p.kept.recorded("suggestion_impression").front();
    EXPECT_EQ(first.at("chatId"), "a");
    EXPECT_EQ(first.at("surface"), "dock");

    // Another item with a suggestion is a fresh showing; an item without one is no impression.
    d.open = "b";
    p.panel->render();
    EXPECT_EQ(p.impressions(), 2u);
    d.open = "a";
    d.suggestion = false;
    p.panel->render();
    EXPECT_EQ(p.impressions(), 2u);

    // On another desktop: neither counted nor marked read.
    d.open = "b";
    d.suggestion = true;
    p.card->onDesktop = false;
    const auto marks = d.readMarks.size();
    p.panel->render();
    EXPECT_EQ(p.impressions(), 2u);
    EXPECT_EQ(d.readMarks.size(), marks);
}

// Asking where the pointer is waits for the display server, and a rail that is dragged or
// springs into its corner renders on every tick: its keys are decided once it rests.
TEST(AmbientDockPanel, AMovingRailDecidesItsKeysOnceItRests) {
    FakeDock d;
    d.rows = {"a"};
    Panel p(d);
    p.pointer = QPointF(1390, 700);
    p.panel->render();
    ASSERT_EQ(p.keys, std::vector<bool>{true});
    const int reads = p.pointerReads;
    for (int i = 1; i <= 30; ++i) {
        p.panel->setRailOriginOverride(QPointF(1372 - 20.0 * i, 659));
    }
    EXPECT_EQ(p.rail->at.topLeft(), QPointF(772, 659));
    EXPECT_EQ(p.pointerReads, reads) << "the pointer was asked for on a moving rail's ticks";
    EXPECT_EQ(p.keys, std::vector<bool>{true});
    // At rest in the bottom left corner, away from the pointer: the keys go.
    d.where.isLeft = true;
    p.panel->setRailOriginOverride(std::nullopt);
    EXPECT_EQ(p.keys.back(), false);
}

// As the rail comes to rest the display server is still taking its moves: the keys are decided
// when it answers where the pointer is, one question for every render and caller meanwhile, and
// an answer that comes after the dock hid or its rail was taken again decides nothing.
TEST(AmbientDockPanel, TheKeysWaitForTheDesktopsAnswerAndOneQuestionServesEveryoneWaiting) {
    FakeDock d;
    d.rows = {"a"};
    Panel p(d, 1, true);
    p.panel->render();
    p.panel->render();
    ASSERT_EQ(p.questions.size(), 1u);
    EXPECT_TRUE(p.keys.empty());
    std::vector<QPointF> heard;
    p.panel->whenPointerKnown([&] { heard.push_back(p.panel->pointer()); });
    EXPECT_EQ(p.questions.size(), 1u);
    p.answer(QPointF(1390, 700));
    EXPECT_EQ(p.keys, std::vector<bool>{true});
    EXPECT_EQ(heard, std::vector<QPointF>{QPointF(1390, 700)});
    EXPECT_EQ(p.pointerReads, 0) << "the pointer was asked for while waiting";

    // Away from the rail: the keys go.
    p.panel->render();
    p.answer(QPointF(10, 10));
    EXPECT_EQ(p.keys, (std::vector<bool>{true, false}));

    // Taken again, or hidden, before the answer: nothing is decided by it.
    p.panel->render();
    p.panel->setRailOriginOverride(QPointF(700, 659));
    p.answer(QPointF(1390, 700));
    EXPECT_EQ(p.keys, (std::vector<bool>{true, false}));
    p.panel->setRailOriginOverride(std::nullopt);
    ASSERT_EQ(p.questions.size(), 1u);
    d.visible = false;
    p.panel->render();
    p.answer(QPointF(1390, 700));
    EXPECT_EQ(p.keys, (std::vector<bool>{true, false, false}));
}

TEST(AmbientDockPanel, HiddenBothWindowsGoAndNoKeysAreHeld) {
    FakeDock d;
    d.rows = {"a"};
    d.open = "a";
    d.cardHovered = true;
    Panel p(d);
    p.pointer = QPointF(1390, 700);
    p.panel->render();
    ASSERT_TRUE(p.rail->shown && p.card->shown);
    EXPECT_EQ(p.keys.back(), true);

    // The card closes: it hides and gives its keys back, the model hears the card left.
    d.open.reset();
    p.panel->render();
    EXPECT_FALSE(p.card->shown);
    EXPECT_TRUE(p.card->ignores);
    EXPECT_FALSE(d.cardHovered);
    EXPECT_EQ(p.keysGivenBack, 1);

    d.open = "a";
    p.panel->render();
    const auto railAt = p.rail->at;
    const auto cardAt = p.card->at;
    d.visible = false;
    p.panel->render();
    EXPECT_FALSE(p.rail->shown);
    EXPECT_TRUE(p.rail->contentHidden);
    EXPECT_FALSE(p.card->shown);
    EXPECT_EQ(p.keys.back(), false);
    EXPECT_EQ(p.rail->at, railAt);
    EXPECT_EQ(p.card->at, cardAt);
    // Hidden, the pointer over the rail's place is not inside it.
    EXPECT_FALSE(d.insideRail());
    EXPECT_FALSE(d.insideDetail());
}

TEST(AmbientDockPanel, WithNoScreenTheDockHidesUntilAScreenComes) {
    FakeDock d;
    d.where.displayID = 7;
    Panel p(d);
    p.screens.clear();
    p.panel->render();
    EXPECT_FALSE(p.rail->shown);

    // A screen without the placement's display: the rail rests at that corner of the main one,
    // and the placement has no compact frame there.
    p.screens = {{3, QRectF(0, 0, 1440, 875)}, {4, QRectF(1440, 0, 1920, 1080)}};
    p.panel->moveToActiveDesktop();
    EXPECT_TRUE(p.rail->shown);
    EXPECT_EQ(p.panel->dockFrame(), QRectF(1372, 659, 52, 200));
    EXPECT_FALSE(p.panel->railFrame(d.where, 0));
    EXPECT_EQ(p.panel->railFrame({4, true, true}, 2), QRectF(1456, 16, 52, 5 + 3 * 38 + 16));
}

TEST(AmbientDockPanel, ManyChangesInOneTurnGiveOneRenderAndAnIdleRenderWritesNothing) {
    FakeDock d;
    d.rows = {"a"};
    d.open = "a";
    Panel p(d);
    for (int i = 0; i < 100; ++i) {
        d.changed();
    }
    EXPECT_EQ(d.renders, 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(d.renders, 1);
    EXPECT_TRUE(p.rail->shown && p.card->shown);

    const int railWrites = p.rail->frameWrites + p.rail->otherWrites;
    const int cardWrites = p.card->frameWrites + p.card->otherWrites;
    p.panel->render();
    EXPECT_EQ(p.rail->frameWrites + p.rail->otherWrites, railWrites);
    EXPECT_EQ(p.card->frameWrites + p.card->otherWrites, cardWrites);

    // A render asked for and overtaken by a direct one does not run again.
    d.changed();
    p.panel->render();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(d.renders, 3);
}

TEST(AmbientDockPanel, AClickOnTheCardPinsItsItemAndRemoveTearsEverythingDown) {
    FakeDock d;
    d.rows = {"a"};
    d.open = "a";
    Panel p(d);
    p.panel->render();
    p.card->onMouseDown();
    p.card->onMouseDown();
    EXPECT_EQ(d.pinnedCalls, (std::vector<std::string>{"a"}));

    p.panel->remove();
    EXPECT_TRUE(p.rail->out && p.card->out);
    EXPECT_FALSE(d.insideRail);
    EXPECT_FALSE(d.changed);
    EXPECT_EQ(p.keys.back(), false);
    EXPECT_EQ(p.keysRemoved, 1);
    const int renders = d.renders;
    p.panel->scheduleRender();
    QCoreApplication::sendPostedEvents();
    p.panel->render();
    p.panel->remove();
    EXPECT_EQ(d.renders, renders);
    EXPECT_EQ(p.keysRemoved, 1);
}

} // namespace
} // namespace torvane::overlays
