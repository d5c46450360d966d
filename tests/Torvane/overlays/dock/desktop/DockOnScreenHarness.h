#pragma once
// The dock on the test desktop: the real dock model over the stand-in host's link, its real
// windows drawn by its views, its corner remembered in a settings file of the test's own, and its
// timers driven by hand.

#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/overlays/dock/AmbientDockOverlay.h"
#include "Torvane/overlays/dock/AmbientDockPanelWindow.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/DisplayScreens.h"
#include "platform/windows/OverlayWindows.h"
#include "tests/Torvane/overlays/OverlaysHarness.h"

#include <QQmlEngine>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

namespace torvane::overlays::testing {

struct DockOnScreen : OverlaysHarness {
    DockOnScreen() {
        chat.clock.set(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} +
                       std::chrono::hours(11));
        store = std::make_unique<home::HomeLogDismissals>(chat.defaults);
        AmbientDockModel::Dependencies deps;
        deps.dismissals = store.get();
        deps.defaults = &chat.defaults;
        deps.timers = timers;
        deps.minuteTimers = timers;
        deps.clock = &chat.clock;
        deps.screens = &platform::applicationScreens();
        dock = std::make_unique<AmbientDockModel>(*model, nullptr, deps);
        engine.addImportPath(QStringLiteral(":/qt/qml"));
        AmbientDockOverlay::Dependencies show;
        show.engine = &engine;
        show.windows = &windows;
        show.displays = &platform::applicationScreens();
        show.placementDefaults = &placement;
        overlay = std::make_unique<AmbientDockOverlay>(*dock, std::move(show));
    }
    ~DockOnScreen() {
        overlay.reset();
        dock.reset();
    }
    InteractionOverlayPanel& rail() const {
        return static_cast<AmbientDockPanelWindow&>(overlay->panel().railWindow()).panel();
    }

    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    QTemporaryDir dir;
    identity::UserDefaults placement{dir.filePath(QStringLiteral("placement.ini"))};
    std::unique_ptr<home::HomeLogDismissals> store;
    std::unique_ptr<AmbientDockModel> dock;
    QQmlEngine engine;
    platform::windows::X11OverlayWindows windows;
    std::unique_ptr<AmbientDockOverlay> overlay;
};

} // namespace torvane::overlays::testing
