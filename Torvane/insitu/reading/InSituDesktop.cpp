#include "Torvane/insitu/reading/InSituDesktop.h"

#include "Torvane/insitu/reading/InSituQueue.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/focus/FocusDesktop.h"

#include <QCursor>
#include <QGuiApplication>

namespace torvane::insitu {

InSituDesktop InSituDesktop::current() {
    const auto& backends = platform::desktopBackends();
    InSituDesktop d;
    d.capture = capture::CapturePlatform::desktop();
    d.frontWindows = backends.frontWindows;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        d.screens = &platform::applicationScreens();
        d.pointer = []() -> std::optional<platform::ax::Point> {
            const auto p = QCursor::pos();
            return platform::ax::Point{double(p.x()), double(p.y())};
        };
    }
    d.focusDesktop = []() -> platform::focus::FocusDesktop& {
        // One for each thread that raises a window, made there when it first does.
        thread_local const auto own = platform::makeFocusDesktop();
        return *own;
    };
    d.text = InSituQueue::text();
    d.locator = InSituQueue::locator();
    d.timers = std::make_shared<runtime::SystemTimerSource>();
    return d;
}

} // namespace torvane::insitu
