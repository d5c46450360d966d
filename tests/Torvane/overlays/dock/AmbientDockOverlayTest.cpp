// The dock on screen over the real dock model and the stand-in host's link, in windows that
// record what they are asked: the rail at the bottom right with the rows' height, the card of a
// hovered row beside it and read when shown, hiding with the toggle, the dock keys acting on the
// model after a click into the dock, and the teardown that takes the windows, the pointer tests
// and the keys.

#include "Torvane/overlays/dock/AmbientDockOverlay.h"

#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/input/DockKeyGrab.h"
#include "platform/input/InputEventSource.h"
#include "platform/windows/DisplayScreens.h"
#include "platform/windows/OverlayWindows.h"
#include "tests/Torvane/overlays/OverlaysHarness.h"
#include "tests/Torvane/overlays/dock/RecordingDockWindow.h"

#include <QCursor>
#include <QQuickItem>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::overlays;
using namespace torvane::overlays::testing;
using namespace std::chrono_literals;

namespace {

std::vector<contracts::ChatSummary> chats(int n) {
    std::vector<contracts::ChatSummary> out;
    for (int i = 1; i <= n; ++i) {
        char updated[32];
        std::snprintf(updated, sizeof updated, "2026-03-01T10:%02d:00Z", 60 - i);
        out.push_back(chatSummary("c" + std::to_string(i), updated));
    }
    return out;
}

struct Dock : OverlaysHarness {
    Dock() {
        chat.clock.set(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + 11h);
        store = std::make_unique<home::HomeLogDismissals>(chat.defaults);
        AmbientDockModel::Dependencies deps;
        deps.dismissals = store.get();
        deps.defaults = &chat.defaults;
        deps.timers = timers;
        deps.minuteTimers = timers;
        deps.clock = &chat.clock;
        deps.screens = &screens;
        model = std::make_unique<AmbientDockModel>(*OverlaysHarness::model, nullptr, deps);
    }
    ~Dock() {
        overlay.reset();
        model.reset();
    }
    void show() {
        AmbientDockOverlay::Dependencies deps;
        deps.windows = &windows;
        deps.keyGrab = keyGrab;
        deps.analytics = analytics;
        deps.screens = [] { return std::vector<AmbientDockScreen>{{0, QRectF(0, 0, 1440, 875)}}; };
        deps.makeWindow = [this](std::unique_ptr<QQuickItem>, bool card) {
            auto w = std::make_unique<RecordingDockWindow>();
            (card ? this->card : rail) = w.get();
            return w;
        };
        overlay = std::make_unique<AmbientDockOverlay>(*model, std::move(deps));
    }
    void settle() { QCoreApplication::processEvents(); }

    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    // One screen of 1440 × 875, its whole frame free.
    platform::windows::SimulatedDisplayScreens screens{
        {{{0, 0, 1440, 875}, {0, 0, 1440, 875}, 7, "A", "A"}}};
    std::unique_ptr<home::HomeLogDismissals> store;
    std::unique_ptr<AmbientDockModel> model;
    platform::windows::SimulatedOverlayWindows windows;
    std::unique_ptr<AmbientDockOverlay> overlay;
    RecordingDockWindow* rail = nullptr;
    RecordingDockWindow* card = nullptr;
    // The dock keys' grab; the desktop's when none is set.
    platform::input::DockKeyGrab* keyGrab = nullptr;
    identity::NativeAnalytics* analytics = nullptr;
};

TEST(AmbientDockOverlay, TheDockRestsAtItsCornerOpensAHoveredRowsCardAndGoesWithTheOverlay) {
    Dock d;
    d.chat.pushSnapshot(stateOf(chats(3)));
    d.settle();
    ASSERT_EQ(d.model->items().size(), 3u);
    d.show();
    // Nothing before the first turn, then the rail: three rows, the last row, divider and padding.
    EXPECT_FALSE(d.rail->shown);
    d.settle();
    ASSERT_TRUE(d.rail->shown);
    const double h = 5 + 38 * 4 + 16;
    EXPECT_EQ(d.overlay->panel().dockFrame(), QRectF(1372, 875 - 16 - h, 52, h));
    EXPECT_EQ(d.rail->at, d.overlay->panel().dockFrame());
    EXPECT_FALSE(d.card->shown);
    EXPECT_TRUE(bool(d.model->isPointerInsideDock));

    // A hovered row opens its card beside the rail at its row, once the labels are out.
    d.model->setRailHovered(true);
    d.model->hover(QStringLiteral("c2"));
    d.settle();
    ASSERT_TRUE(d.card->shown);
    EXPECT_EQ(d.overlay->card().itemID(), "c2");
    const auto rail = d.overlay->panel().dockFrame();
    EXPECT_GT(rail.width(), 52) << "the labels show while the rail is hovered";
    EXPECT_EQ(d.card->at.right(), rail.left());
    const double rowCentre = rail.top() + 8 + 38 + 1.5 * 38; // below the hide row
    EXPECT_DOUBLE_EQ(d.card->at.center().y(), rowCentre);
    // A click on the card pins it.
    d.card->onMouseDown();
    EXPECT_EQ(d.model->pinnedItemID(), std::optional<std::string>("c2"));

    // Hidden by the toggle: both windows go, and no key is held.
    d.model->toggle(contracts::DockToggleTrigger::menuBar);
    d.settle();
    EXPECT_FALSE(d.model->isVisible());
    EXPECT_FALSE(d.rail->shown);
    EXPECT_FALSE(d.card->shown);

    // Shown again, then torn down: the windows are out, the pointer tests and the hop's frame
    // gone.
    d.model->toggle(contracts::DockToggleTrigger::menuBar);
    d.settle();
    EXPECT_TRUE(d.rail->shown);
    d.overlay.reset();
    EXPECT_FALSE(bool(d.model->isPointerInsideDock));
    EXPECT_FALSE(bool(d.model->isPointerInsideRail));
    EXPECT_FALSE(bool(d.model->railScreenFrame));
}

TEST(AmbientDockOverlay, ADesktopSwitchPlacesTheCardAfreshBesideTheRail) {
    Dock d;
    d.chat.pushSnapshot(stateOf(chats(2)));
    d.settle();
    d.show();
    d.model->hover(QStringLiteral("c1"));
    d.model->pin(QStringLiteral("c1"));
    d.settle();
    ASSERT_TRUE(d.card->shown);
    d.card->drag(QPointF(300, 200));
    d.settle();
    EXPECT_TRUE(d.model->isCardAway());
    d.windows.switchDesktop(2);
    EXPECT_EQ(d.card->at.right(), d.overlay->panel().dockFrame().left());
    EXPECT_FALSE(d.model->isCardAway());
}

TEST(AmbientDockOverlay, AfterAClickIntoTheDockTheArrowsMoveTheCardAndEArchivesItsItem) {
    using Receiver = platform::input::SimulatedDockKeyGrab::Receiver;
    using platform::input::DockKey;
    platform::input::SimulatedDockKeyGrab grab;
    Dock d;
    auto open = [&]() -> std::optional<std::string> {
        const auto item = d.model->openItem();
        return item ? std::optional<std::string>(item->id()) : std::nullopt;
    };
    d.keyGrab = &grab;
    d.analytics = &d.chat.analytics;
    d.chat.pushSnapshot(stateOf(chats(3)));
    d.settle();
    d.show();
    d.settle();
    // The pointer on the rail, a row hovered: its card opens, but no click went into the dock.
    QCursor::setPos(d.overlay->panel().dockFrame().center().toPoint());
    d.model->setRailHovered(true);
    d.model->hover(QStringLiteral("c1"));
    d.settle();
    ASSERT_TRUE(d.card->shown);
    EXPECT_EQ(grab.press({DockKey::down, false}), Receiver::app);

    // A click into the dock, as the desktop's listener hears it, and the row pinned by it.
    platform::input::InputEvent click;
    click.type = platform::input::InputEventType::leftMouseDown;
    ASSERT_TRUE(platform::desktopBackends().simulatedInputListener->post(click));
    d.model->clickRow(QStringLiteral("c1"));
    d.settle();
    ASSERT_TRUE(grab.grabbed());
    EXPECT_EQ(grab.press({DockKey::down, false}), Receiver::grab);
    EXPECT_EQ(open(), std::optional<std::string>("c2"));
    EXPECT_EQ(grab.press({DockKey::down, true}), Receiver::grab);
    EXPECT_EQ(open(), std::optional<std::string>("c2")) << "a repeat acts not";
    EXPECT_EQ(grab.press({DockKey::up, false}), Receiver::grab);
    EXPECT_EQ(open(), std::optional<std::string>("c1"));
    EXPECT_EQ(grab.press({DockKey::e, false}), Receiver::grab);
    EXPECT_TRUE(d.chat.model->isHidden("c1"));
    EXPECT_EQ(open(), std::optional<std::string>("c2"));
    std::vector<std::string> actions;
    for (const auto& p : d.chat.recorded("ui_action")) {
        const auto id = std::string(p.at("controlId").as_string());
        if (id.rfind("DockKeys.", 0) == 0) {
            actions.push_back(id + "@" + std::string(p.at("surface").as_string()));
        }
    }
    EXPECT_EQ(actions,
              (std::vector<std::string>{"DockKeys.next_item@pill", "DockKeys.previous_item@pill",
                                        "DockKeys.archive@pill"}));

    // Hidden by the toggle, the keys go back to the apps; the teardown leaves none held.
    // (The archive's call to the host is still on its way: the render comes a few turns later.)
    auto settled = [&](const std::function<bool()>& condition) {
        for (int i = 0; i < 100 && !condition(); ++i) {
            d.settle();
        }
        return condition();
    };
    d.model->toggle(contracts::DockToggleTrigger::menuBar);
    ASSERT_TRUE(settled([&] { return !d.rail->shown; }));
    EXPECT_FALSE(grab.grabbed());
    EXPECT_EQ(grab.press({DockKey::down, false}), Receiver::app);
    d.model->toggle(contracts::DockToggleTrigger::menuBar);
    EXPECT_TRUE(settled([&] { return grab.grabbed(); }));
    d.overlay.reset();
    EXPECT_FALSE(grab.grabbed());
    QCursor::setPos(0, 0);
}

} // namespace
