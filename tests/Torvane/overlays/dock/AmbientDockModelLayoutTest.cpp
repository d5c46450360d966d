// The dock model's placement and sizes on the Home of the stand-in host's link, over scripted
// screens: the rail's height for its rows on the placed screen, the open width once the pointer
// is on the rail, the corner the views mirror by, a screen that goes (heights of 0, never
// negative), and a change published only when a size really changed.

#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "tests/Torvane/overlays/OverlaysHarness.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::overlays;
using namespace torvane::overlays::testing;
using platform::windows::DisplayScreen;
using platform::windows::SimulatedDisplayScreens;
using namespace std::chrono_literals;

namespace {

const DisplayScreen laptop{{0, 0, 1440, 900}, {0, 0, 1440, 875}, 5, "LAPTOP", "eDP-1"};
const DisplayScreen desk{{1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}, 6, "DESK", "DP-1"};

class LayoutHarness : public OverlaysHarness {
public:
    LayoutHarness()
        : OverlaysHarness(R"({"chat": {"agent": false}})") {
        chat.clock.set(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + 11h);
        store = std::make_unique<home::HomeLogDismissals>(chat.defaults);
        AmbientDockModel::Dependencies deps;
        deps.dismissals = store.get();
        deps.defaults = &chat.defaults;
        deps.timers = timers;
        deps.clock = &chat.clock;
        deps.screens = &screens;
        dock = std::make_unique<AmbientDockModel>(*model, nullptr, deps);
    }
    ~LayoutHarness() { dock.reset(); }

    void hold(int n) {
        std::vector<contracts::ChatSummary> list;
        for (int i = 1; i <= n; ++i) {
            char updated[32];
            std::snprintf(updated, sizeof updated, "2026-03-01T10:%02d:00Z", 60 - i);
            list.push_back(chatSummary("c" + std::to_string(i), updated));
        }
        chat.pushSnapshot(stateOf(std::move(list), {}));
        QCoreApplication::processEvents();
    }

    SimulatedDisplayScreens screens{{laptop, desk}, 0};
    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    std::unique_ptr<home::HomeLogDismissals> store;
    std::unique_ptr<AmbientDockModel> dock;
};

} // namespace

TEST(AmbientDockModelLayout, SizesFollowTheRowsThePointerAndThePlacedScreen) {
    LayoutHarness h;
    h.dock->setPlacement({5, AmbientDockCorner::bottomRight});
    h.hold(3);
    ASSERT_EQ(h.dock->items().size(), 3u);
    const auto& m = h.dock->metrics();
    // Folded: the rail's width, three rows and the last row, no hide row.
    EXPECT_EQ(h.dock->dockPanelWidth(), 52);
    EXPECT_EQ(h.dock->surfaceWidth(), 44);
    EXPECT_EQ(h.dock->dockPanelHeight(), 5 + 4 * 38 + 16);
    EXPECT_EQ(h.dock->openPanelSize(), (Size{m.labelContentWidth + 74, 211}));
    EXPECT_EQ(m.placedVisibleFrame, laptop.visibleFrame);
    EXPECT_EQ(h.dock->dockHeight({0, 0, 800, 100}, true), 100 - 32);

    // The pointer on the rail opens it: labels, the hide row, the open width.
    QSignalSpy changed(h.dock.get(), &AmbientDockModel::metricsChanged);
    h.dock->setRailHovered(true);
    EXPECT_TRUE(h.dock->showsIconLabels());
    EXPECT_EQ(h.dock->dockPanelWidth(), h.dock->labelContentWidth() + 74);
    EXPECT_EQ(h.dock->dockPanelHeight(), 211);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_GE(h.dock->labelContentWidth(), h.dock->lastRowLabelWidth());
    EXPECT_LE(h.dock->labelContentWidth(), 180);
    EXPECT_GE(h.dock->labelIconGap(), 2);

    // The same rows again, a screen change that leaves the placed screen as it was: nothing.
    h.hold(3);
    h.screens.setVisibleFrame(6, {1440, 0, 1920, 1040});
    EXPECT_EQ(changed.count(), 1);
}

TEST(AmbientDockModelLayout, PlacementNamesTheCornerAndTheScreen) {
    LayoutHarness h;
    QSignalSpy placed(h.dock.get(), &AmbientDockModel::placementChanged);
    EXPECT_EQ(h.dock->placement(), (AmbientDockPlacement{0, AmbientDockCorner::bottomRight}));
    // Display 0 is not connected: the main screen.
    EXPECT_EQ(h.dock->placedScreen(), laptop);

    h.dock->setPlacement({6, AmbientDockCorner::topLeft});
    h.dock->setPlacement({6, AmbientDockCorner::topLeft});
    EXPECT_EQ(placed.count(), 1);
    EXPECT_EQ(h.dock->cornerName(), "topLeft");
    EXPECT_TRUE(h.dock->railHomeFirst());
    EXPECT_TRUE(h.dock->railIsLeft());
    EXPECT_EQ(h.dock->placedScreen(), desk);
    EXPECT_EQ(h.dock->metrics().placedVisibleFrame, desk.visibleFrame);

    // Its screen unplugged: the main one; every screen gone: heights of 0, not below.
    h.screens.setScreens({laptop}, 0);
    EXPECT_EQ(h.dock->metrics().placedVisibleFrame, laptop.visibleFrame);
    h.screens.setScreens({}, std::nullopt);
    EXPECT_EQ(h.dock->placedScreen(), std::nullopt);
    EXPECT_EQ(h.dock->dockPanelHeight(), 0);
    EXPECT_EQ(h.dock->openPanelSize().height, 0);
    EXPECT_GT(h.dock->openPanelSize().width, 0);
}
