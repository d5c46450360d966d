#include "platform/desktop/DesktopBackends.h"
#include "platform/focus/SimulatedFocusDesktop.h"
#include "platform/focus/X11FocusDesktop.h"

#include <QLoggingCategory>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcFocusDesktop, "torvane.focus")

namespace torvane::platform::focus {

std::unique_ptr<FocusDesktop> makeFocusDesktop() {
    if (desktopBackends().kind == DesktopBackends::Kind::x11) {
        std::string error;
        if (auto x11 = X11FocusDesktop::connect({}, &error)) {
            return x11;
        }
        qCWarning(lcFocusDesktop).noquote()
            << "the focus guard cannot watch the display:" << QString::fromStdString(error);
    }
    // Nothing is ever in front of a simulated desktop until a test puts it there, so the guard
    // does nothing.
    return std::make_unique<SimulatedFocusDesktop>(::getpid());
}

} // namespace torvane::platform::focus
