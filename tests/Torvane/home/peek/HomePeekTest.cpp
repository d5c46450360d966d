// The Home peek's controller on a simulated desktop (its window manager, its active window and
// two screens) and manual timers, with its panel shown offscreen.
#include "Torvane/home/peek/HomePeek.h"

#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/dock/DockHop.h"
#include "Torvane/runtime/TimerSource.h"
#include "platform/windows/ActiveWindowMonitor.h"
#include "platform/windows/OverlayWindows.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>

namespace torvane::home::peek {
namespace {

using platform::windows::ActiveWindow;
using namespace std::chrono;

struct Screen {
    QRectF frame;
    QRectF visible;
};

class HomePeekTest : public ::testing::Test {
protected:
    void SetUp() override { make(); }

    void make(QQmlEngine* engine = nullptr, QUrl card = {}) {
        HomePeek::Dependencies deps;
        deps.windows = &windows;
        deps.activeWindows = &active;
        deps.timers = timers;
        deps.pointer = [this] { return pointer; };
        deps.visibleArea = [this](QPointF at) -> std::optional<QRectF> {
            for (const auto& s : screens) {
                if (s.frame.contains(at)) {
                    return s.visible;
                }
            }
            if (screens.empty()) {
                return std::nullopt;
            }
            return screens.front().visible;
        };
        deps.raise = [this](const HomePeek::Back& back) {
            raised.push_back(back);
            if (onRaise) {
                onRaise(back);
            }
        };
        deps.engine = engine;
        if (!card.isEmpty()) {
            deps.cardUrl = card;
        }
        peek = std::make_unique<HomePeek>(std::move(deps));
        peek->onShowWindow = [this] { ++windowShows; };
        peek->onEnded = [this] { ++ended; };
        peek->onOpensHome = [this] { ++opensHome; };
    }

    void advance(double s) {
        timers->advance(duration_cast<runtime::TimerSource::Duration>(duration<double>(s)));
    }
    // The next turn of the main queue.
    static void turn() { QCoreApplication::processEvents(); }

    QRectF frame() const { return QRectF(peek->panel()->geometry()); }

    void pressEscape(QWindow* window) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &press);
    }

    platform::windows::SimulatedOverlayWindows windows;
    platform::windows::SimulatedActiveWindowMonitor active;
    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    QPointF pointer{400, 300};
    // The main screen, then one to its right whose visible area leaves out a top bar.
    std::vector<Screen> screens{{{0, 0, 1000, 700}, {0, 0, 1000, 700}},
                                {{1000, 0, 1600, 1000}, {1000, 30, 1600, 900}}};
    std::vector<HomePeek::Back> raised;
    // What the window manager does when asked to raise a window.
    std::function<void(const HomePeek::Back&)> onRaise;
    int windowShows = 0;
    int ended = 0;
    int opensHome = 0;
    std::unique_ptr<HomePeek> peek;
};

TEST(HomePeekRules, DefaultHomeSizeFollowsTheScreenBetweenItsFloorAndMaximum) {
    const struct {
        QSizeF visible;
        QSizeF home;
    } cases[] = {
        {{1000, 700}, {920, 596}},   // below the floor
        {{2560, 1415}, {1280, 900}}, // above the maximum
        {{1800, 1100}, {1116, 770}}, // the shares
        {{800, 500}, {800, 500}},    // a screen smaller than the floor
        {{1500, 1000}, {930, 700}},  // 930 wide, 700 high
        {{1484.5, 900}, {920, 630}}, // 920.39 rounds to 920
        {{1600.8, 860}, {992, 602}}, // 992.496 and 602 round to the nearest point
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HomePeek::homeSize(QRectF(QPointF(40, 20), c.visible)), c.home)
            << c.visible.width() << "x" << c.visible.height();
    }
}

TEST(HomePeekRules, CornerRadiusFollowsTheComposerHeight) {
    const struct {
        double composer, radius;
    } cases[] = {{52, 26}, {16, 8}, {56, 28}, {120, 28}, {36, 18}, {10, 5}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(HomePeek::cornerRadius(c.composer), c.radius) << c.composer;
    }
}

TEST_F(HomePeekTest, OpensCentredNearTheBottomOfTheScreenUnderThePointer) {
    const struct {
        QPointF pointer;
        QRectF frame;
    } cases[] = {
        // 500 wide about the centre, the bottom 10 % of the visible height up.
        {{400, 300}, {250, 700 - 70 - 52, 500, 52}},
        {{1700, 500}, {1550, 930 - 90 - 52, 500, 52}},
        // Under no screen: the main one.
        {{-300, -300}, {250, 700 - 70 - 52, 500, 52}},
    };
    for (const auto& c : cases) {
        pointer = c.pointer;
        peek->close();
        peek->ask(false);
        EXPECT_EQ(frame(), c.frame) << c.pointer.x();
        EXPECT_TRUE(peek->isPeeking());
        EXPECT_TRUE(peek->panel()->isVisible());
    }
    EXPECT_EQ(peek->opens(), 3);
    // It stays on the desktop it opened on, where the other overlays are sticky.
    ASSERT_FALSE(windows.calls.empty());
    EXPECT_EQ(windows.calls.front().what, "markOverlayHere");
    EXPECT_FALSE(peek->panel()->sticky());
}

TEST_F(HomePeekTest, AskingWhileOpenHereOnlyRefocusesAndOnAnotherDesktopPlacesAfresh) {
    windows.desktop = 0;
    peek->ask(false);
    turn();
    const auto first = frame();
    pointer = {1700, 500};
    peek->ask(false);
    EXPECT_EQ(peek->opens(), 1);
    EXPECT_EQ(frame(), first);

    // The user went to another desktop, the peek stayed on the first.
    windows.switchDesktop(1);
    EXPECT_TRUE(peek->isPeeking());
    EXPECT_FALSE(peek->isPeekingHere());
    peek->ask(false);
    EXPECT_EQ(peek->opens(), 2);
    EXPECT_EQ(frame().center().x(), 1800);
    EXPECT_TRUE(peek->isPeekingHere());
    EXPECT_EQ(windows.windowDesktops.at(std::uint32_t(peek->panel()->winId())), 1u);
}

TEST_F(HomePeekTest, AFreshOpenStartsWithoutTheRightNowRowAndShowsAtItsMeasuredHeight) {
    peek->ask(false);
    // Measured before the next turn: no animation, the frame waits for the first relayout.
    peek->setRightNowHeight(80);
    EXPECT_EQ(frame().height(), 52);
    EXPECT_EQ(peek->panel()->opacity(), 0);
    turn();
    EXPECT_EQ(frame(), QRectF(250, 578 - 80, 500, 132));
    EXPECT_EQ(peek->panel()->opacity(), 1);

    peek->close();
    peek->ask(false);
    EXPECT_EQ(peek->rightNowHeight(), 0);
    EXPECT_EQ(frame().height(), 52);
}

TEST_F(HomePeekTest, HeightsResizeUpwardsAndOnlyWhenTheyChange) {
    peek->ask(false);
    turn();
    const int placed = peek->relayouts();
    const double bottom = frame().bottom();

    // The composer at once.
    peek->setComposerHeight(70);
    EXPECT_EQ(frame(), QRectF(250, bottom - 70, 500, 70));
    EXPECT_DOUBLE_EQ(peek->cornerRadius(), 28);
    // The right-now row over 0.22 s, easing out.
    peek->setRightNowHeight(100);
    advance(0.11);
    EXPECT_GT(frame().height(), 70 + 50);
    EXPECT_LT(frame().height(), 170);
    advance(0.13);
    EXPECT_EQ(frame(), QRectF(250, bottom - 170, 500, 170));
    EXPECT_EQ(frame().bottom(), bottom);
    EXPECT_EQ(peek->relayouts(), placed + 2);

    // The same values again change nothing.
    peek->setComposerHeight(70);
    peek->setRightNowHeight(100);
    EXPECT_EQ(peek->relayouts(), placed + 2);
    EXPECT_EQ(timers->pendingCount(), 0u);

    // Closed, the heights are kept and the panel is left alone.
    peek->close();
    peek->setComposerHeight(40);
    EXPECT_EQ(peek->relayouts(), placed + 2);
}

TEST_F(HomePeekTest, EscapeClosesOnlyThePeekAndNotDuringTheTourExamples) {
    QQuickWindow home;
    peek->attach(home);
    peek->ask(false);
    turn();

    peek->setTourExamples({QStringLiteral("Summarise this page")});
    pressEscape(peek->panel());
    EXPECT_TRUE(peek->isPeeking());

    peek->setTourExamples({});
    pressEscape(&home);
    EXPECT_TRUE(peek->isPeeking());

    pressEscape(peek->panel());
    EXPECT_FALSE(peek->isPeeking());
    EXPECT_FALSE(peek->panel()->isVisible());
    EXPECT_EQ(ended, 1);
}

TEST_F(HomePeekTest, ClosingRaisesTheWindowAskedAboutOnlyWhileThePeekHasTheKeys) {
    const HomePeek::Back back{4242, {10, 20, 800, 600}};
    QQuickWindow other;
    other.setGeometry(0, 0, 100, 100);
    other.show();

    const struct {
        bool userLeft;
        bool raises;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        raised.clear();
        peek->ask(false);
        peek->setBack(back);
        peek->panel()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(peek->panel()));
        if (c.userLeft) {
            other.requestActivate();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        }
        peek->close();
        EXPECT_EQ(raised.size(), c.raises ? 1u : 0u) << c.userLeft;
        if (c.raises && !raised.empty()) {
            EXPECT_EQ(raised.front(), back);
        }
        EXPECT_FALSE(peek->back());
        EXPECT_FALSE(peek->panel()->holdsKeys());
    }
}

TEST_F(HomePeekTest, TheHomeWindowInUseKeepsTheAskAndAHomeShownBehindClosesForIt) {
    QQuickWindow home;
    home.setGeometry(100, 100, 900, 600);
    peek->attach(home);
    home.show();
    home.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&home));

    peek->ask(false);
    EXPECT_FALSE(peek->isPeeking());
    EXPECT_EQ(peek->opens(), 0);
    EXPECT_TRUE(home.isVisible());

    peek->ask(true);
    EXPECT_TRUE(peek->isPeeking());
    EXPECT_FALSE(home.isVisible());
}

TEST_F(HomePeekTest, AWaitForAnAppRunsItsActionOnceThenOpens) {
    const struct {
        const char* name;
        std::optional<int> frontAtStart;
        // What happens after the ask: the app comes to the front (its pid), or only time.
        std::optional<int> activates;
        double elapsed;
        bool actionRuns;
        std::optional<int> activatesAsItLooks = std::nullopt;
    } cases[] = {
        {"already in front", 77, std::nullopt, 0, true},
        {"comes to the front", 5, 77, 0, true},
        {"another app comes", 5, 88, 0.3, false},
        {"never comes", 5, std::nullopt, 0.5, true},
        // In front the moment after the peek looked: heard, not left to the fallback.
        {"comes as the peek looks", 5, std::nullopt, 0, true, 77},
    };
    for (const auto& c : cases) {
        make();
        active.activate(ActiveWindow{1, c.frontAtStart});
        if (c.activatesAsItLooks) {
            active.activateAfterNextRead(ActiveWindow{2, *c.activatesAsItLooks});
        }
        int actions = 0;
        peek->ask(77, [&] { ++actions; });
        turn();
        if (c.activates) {
            active.activate(ActiveWindow{2, *c.activates});
            turn();
        }
        advance(c.elapsed);
        EXPECT_EQ(actions, c.actionRuns ? 1 : 0) << c.name;
        EXPECT_EQ(peek->isPeeking(), c.actionRuns) << c.name;
        // Served once: neither the fallback nor a later activation runs it again.
        active.activate(ActiveWindow{3, 77});
        turn();
        advance(1);
        EXPECT_EQ(actions, 1) << c.name;
        EXPECT_FALSE(peek->isWaiting()) << c.name;
        EXPECT_EQ(active.observerCount(), 0u) << c.name;
    }
}

TEST_F(HomePeekTest, TheWindowAskedAboutComesForwardBeforeThePeekTakesTheKeys) {
    // The window manager carries a raise out in its own time: at once, or only after the peek
    // asked for its own activation, and then the raise takes the keys from the peek.
    const HomePeek::Back asked{77, {10, 20, 800, 600}};
    constexpr std::uint32_t window = 2;
    const struct {
        const char* name = nullptr;
        ActiveWindow front;
        bool raises = false;
        bool carriedOutAtOnce = false;
    } cases[] = {
        {"the window is the active one", {window, 77}, false, false},
        {"another window of its app is active", {1, 77}, true, false},
        {"another app is active", {1, 5}, true, false},
        {"another app is active, the raise carried out at once", {1, 5}, true, true},
    };
    for (const auto& c : cases) {
        make();
        active.activate(c.front);
        raised.clear();
        bool carriedOut = false;
        const auto carryOut = [&] {
            active.activate(ActiveWindow{window, asked.pid});
            carriedOut = true;
        };
        onRaise = [&](const HomePeek::Back&) {
            if (c.carriedOutAtOnce) {
                carryOut();
            }
        };
        int actions = 0;
        peek->raiseThenAsk(asked, window, [&] { ++actions; });
        turn();
        const bool keysBeforeTheRaise =
            !raised.empty() && !carriedOut && peek->panel() && peek->panel()->holdsKeys();
        if (!raised.empty() && !carriedOut) {
            carryOut();
            turn();
        }
        advance(HomePeek::activationFallback);
        EXPECT_EQ(raised.size(), c.raises ? 1u : 0u) << c.name;
        if (!raised.empty()) {
            EXPECT_EQ(raised.front(), asked) << c.name;
        }
        EXPECT_FALSE(keysBeforeTheRaise)
            << c.name << ": the peek took the keys before the window it raised came forward";
        EXPECT_EQ(actions, 1) << c.name;
        ASSERT_TRUE(peek->panel()) << c.name;
        EXPECT_TRUE(peek->isPeeking()) << c.name;
        EXPECT_TRUE(peek->panel()->holdsKeys()) << c.name;
        EXPECT_FALSE(peek->isWaiting()) << c.name;
    }
    onRaise = nullptr;
}

TEST_F(HomePeekTest, ANewWaitReplacesThePendingOne) {
    active.activate(ActiveWindow{1, 5});
    int first = 0;
    int second = 0;
    peek->ask(77, [&] { ++first; });
    peek->ask(78, [&] { ++second; });
    active.activate(ActiveWindow{2, 77});
    turn();
    advance(0.6);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(peek->opens(), 1);
}

TEST_F(HomePeekTest, OpeningTheHomeGrowsThePeekIntoTheHomeWindowsFrame) {
    pointer = {1700, 500};
    peek->ask(false);
    turn();
    peek->setBack(HomePeek::Back{9, {0, 0, 10, 10}});
    const auto from = frame();
    peek->show();
    EXPECT_EQ(opensHome, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(peek->isPeeking());
    EXPECT_FALSE(peek->back());
    EXPECT_EQ(windowShows, 0);

    advance(0.2);
    EXPECT_GT(frame().width(), from.width());
    // Default size 992 × 630 about the peek's centre, on its bottom edge.
    const QRectF grown(1800 - 496, from.bottom() - 630, 992, 630);
    advance(0.16);
    EXPECT_EQ(frame(), grown);
    EXPECT_EQ(windowShows, 1);

    // The Home window reports itself after the hand-off and takes the grown frame, once.
    QQuickWindow home;
    peek->attach(home);
    EXPECT_EQ(home.framePosition(), grown.topLeft().toPoint());
    EXPECT_EQ(QSizeF(home.size()), grown.size());

    // 0.15 s later the panel fades out over 0.25 s and goes.
    advance(0.2);
    EXPECT_TRUE(peek->panel()->isVisible());
    EXPECT_LT(peek->panel()->opacity(), 1);
    advance(0.25);
    EXPECT_FALSE(peek->panel()->isVisible());
    EXPECT_EQ(peek->panel()->opacity(), 1);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(raised.empty());
}

TEST_F(HomePeekTest, TheGrownFramePushesInsideTheScreenAndKeepsAKnownHomesSize) {
    QQuickWindow home;
    home.setGeometry(0, 0, 1400, 1200);
    peek->attach(home);
    // On the main screen (1000 × 700): the Home's size is cut to the screen, the frame inside it.
    peek->ask(false);
    turn();
    peek->show();
    advance(0.4);
    EXPECT_EQ(QRectF(peek->panel()->geometry()), QRectF(0, 0, 1000, 700));
    EXPECT_EQ(home.framePosition(), QPoint(0, 0));
    EXPECT_EQ(home.size(), QSize(1000, 700));
}

TEST_F(HomePeekTest, OpeningTheHomeWithoutAPeekHereShowsTheWindowWithoutGrowing) {
    peek->show();
    EXPECT_EQ(windowShows, 1);
    EXPECT_EQ(ended, 0);

    windows.desktop = 0;
    peek->ask(false);
    windows.switchDesktop(1);
    peek->show();
    EXPECT_EQ(windowShows, 2);
    EXPECT_FALSE(peek->isPeeking());
    EXPECT_FALSE(peek->panel()->isVisible());
    EXPECT_EQ(ended, 1);
    advance(1);
    EXPECT_EQ(windowShows, 2);
    EXPECT_FALSE(peek->panel()->isVisible());
}

TEST_F(HomePeekTest, OpeningAgainWhileGrowingSkipsTheHandOff) {
    peek->ask(false);
    turn();
    peek->show();
    advance(0.1);
    peek->ask(false);
    advance(1);
    EXPECT_EQ(windowShows, 0);
    EXPECT_TRUE(peek->isPeeking());
    EXPECT_TRUE(peek->panel()->isVisible());
    EXPECT_EQ(frame().size(), QSizeF(500, 52));

    // Again during the fade: the panel stays.
    peek->show();
    advance(0.35 + 0.15 + 0.1);
    EXPECT_EQ(windowShows, 1);
    peek->ask(false);
    turn();
    advance(1);
    EXPECT_TRUE(peek->panel()->isVisible());
    EXPECT_EQ(peek->panel()->opacity(), 1);
}

TEST_F(HomePeekTest, TheComposerFieldIsTheLowestLeftmostEditableText) {
    QQmlEngine engine;
    make(&engine, QUrl::fromLocalFile(QStringLiteral(TORVANE_PEEK_FIXTURES "/PeekFieldsCard.qml")));
    peek->setComposerHeight(200);
    peek->ask(false);
    turn();
    auto* content = peek->panel()->contentItem();
    ASSERT_EQ(content->childItems().size(), 1);
    advance(HomePeek::focusDelay);
    auto* focused = peek->panel()->activeFocusItem();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->objectName(), QStringLiteral("bottomLeft"));

    // While the tour's examples show, the peek does not focus its composer by itself.
    focused->setFocus(false);
    peek->close();
    peek->setTourExamples({QStringLiteral("Plan my week")});
    peek->ask(false);
    advance(1);
    EXPECT_FALSE(peek->panel()->activeFocusItem() &&
                 peek->panel()->activeFocusItem()->objectName() == "bottomLeft");
}

TEST_F(HomePeekTest, AMessageSentHopsTheCardIntoTheDockAndClosesThePeekOnce) {
    overlays::DockHop hop(overlays::DockHop::Dependencies{nullptr, timers});
    std::vector<std::string> asked;
    hop.isDockShown = [] { return true; };
    hop.dockLanding = [&](const std::string& chat) -> std::optional<overlays::DockHop::Landing> {
        asked.push_back(chat);
        return overlays::DockHop::Landing{{1800, 900}, 1};
    };
    peek->setDockHop(&hop);

    // Closed, or while another card is hopping: nothing happens and the peek stays as it is.
    peek->hopIntoDock(QStringLiteral("chat-1"));
    EXPECT_FALSE(hop.isBusy());
    peek->ask(false);
    turn();
    ASSERT_TRUE(hop.begin("pointer-card", std::string("chat-0"), true));
    peek->hopIntoDock(QStringLiteral("chat-1"));
    EXPECT_TRUE(peek->isPeeking());
    EXPECT_EQ(ended, 0);
    // (A hop faded before its dot shows ends at the show.)
    hop.fade("pointer-card");
    hop.show("pointer-card", QPointF(10, 10));
    ASSERT_FALSE(hop.isBusy());

    peek->hopIntoDock(QStringLiteral("chat-1"));
    EXPECT_EQ(ended, 1);
    ASSERT_TRUE(hop.isBusy());
    EXPECT_EQ(hop.key(), std::optional<std::string>(HomePeek::hopKey));
    EXPECT_TRUE(peek->collapse()->hasID());
    // A second send while the card collapses is refused.
    peek->hopIntoDock(QStringLiteral("chat-2"));
    // The card collapses into the dot (0.48 s), and closes 0.034 s after the dot shows.
    advance(0.5);
    EXPECT_TRUE(peek->isPeeking());
    advance(0.05);
    EXPECT_FALSE(peek->isPeeking());
    EXPECT_FALSE(peek->panel()->isVisible());
    // The close found the collapse running: the ask ended once.
    EXPECT_EQ(ended, 1);
    advance(2);
    EXPECT_FALSE(hop.isBusy());
    EXPECT_FALSE(peek->collapse()->hasID());
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "chat-1");
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "chat-2"), 0);
}

} // namespace
} // namespace torvane::home::peek

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
