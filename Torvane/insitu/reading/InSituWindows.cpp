// The facts of windows the in-situ features share: an element's frame, whether an app runs
// Chromium, an app's front window, the window an Ask is about, and bringing a window back.

#include "Torvane/capture/PrivacyCapture.h"
#include "Torvane/capture/RunningApps.h"
#include "Torvane/insitu/reading/InSituText.h"
#include "Torvane/insitu/reading/InSituTextWalk.h"
#include "platform/focus/FocusDesktop.h"
#include "platform/windows/DisplayScreens.h"
#include "platform/windows/FrontWindows.h"
#include "platform/windows/WindowServer.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace torvane::insitu::InSituText {

namespace ax = platform::ax;
namespace windows = platform::windows;

FrameRead readFrame(const Element& element) {
    FrameRead out;
    if (!element.backend()) {
        out.error = ax::AXError::illegalArgument;
        return out;
    }
    auto answer = element.backend()->copyMultipleAttributeValues(element, {"AXPosition", "AXSize"});
    out.error = answer.error;
    if (!answer.isOk() || answer.value->size() != 2) {
        if (out.error == ax::AXError::success) {
            out.error = ax::AXError::failure;
        }
        return out;
    }
    const auto& position = (*answer.value)[0];
    const auto& size = (*answer.value)[1];
    // As a read that stops at its first error tells it.
    for (const auto* a : {&position, &size}) {
        if (a->error != ax::AXError::success) {
            out.error = a->error;
            return out;
        }
    }
    auto* p = position.value ? std::get_if<ax::Point>(&*position.value) : nullptr;
    auto* s = size.value ? std::get_if<ax::Size>(&*size.value) : nullptr;
    if (p && s) {
        out.frame = Rect{p->x, p->y, s->width, s->height};
    }
    return out;
}

bool isChromium(ProcessID pid) {
    std::error_code error;
    const auto program =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (error || program.empty()) {
        return false;
    }
    return std::filesystem::exists(program.parent_path() / "chrome_100_percent.pak", error);
}

namespace {

struct Listed {
    std::uint32_t id = 0;
    ProcessID pid = 0;
    Rect bounds;
};

std::vector<windows::WindowInfo> onScreenWindows(const InSituDesktop& desktop) {
    if (!desktop.capture.windows) {
        return {};
    }
    return desktop.capture.windows
        ->windowList(windows::onScreenOnly | windows::excludeDesktopElements, 0)
        .value_or(std::vector<windows::WindowInfo>{});
}

double centreX(const Rect& r) {
    return r.x + r.width / 2;
}
double centreY(const Rect& r) {
    return r.y + r.height / 2;
}

} // namespace

std::optional<FrontWindow> frontWindow(ProcessID pid, const InSituDesktop& desktop) {
    if (desktop.frontWindows) {
        if (auto front = desktop.frontWindows->frontWindow(pid)) {
            return FrontWindow{front->id, front->title};
        }
    }
    // The app is not in front: its front-most normal window on screen.
    for (const auto& w : onScreenWindows(desktop)) {
        if (w.ownerPID == pid && w.layer == 0 && w.number) {
            return FrontWindow{*w.number, w.name.value_or(std::string())};
        }
    }
    return std::nullopt;
}

AskedWindow askedWindow(const InSituDesktop& desktop) {
    std::vector<Listed> list;
    for (const auto& w : onScreenWindows(desktop)) {
        if (!w.ownerPID || *w.ownerPID == desktop.capture.ownPID || w.layer != 0 || !w.number ||
            !w.bounds) {
            continue;
        }
        if (w.alpha && !(*w.alpha > 0.05)) {
            continue;
        }
        if (!(w.bounds->width > 50) || !(w.bounds->height > 50)) {
            continue;
        }
        list.push_back({*w.number, *w.ownerPID, *w.bounds});
    }
    if (!desktop.screens || !desktop.pointer) {
        return AskedFront{};
    }
    const auto pointer = desktop.pointer();
    if (!pointer) {
        return AskedFront{};
    }
    std::optional<Rect> screen;
    for (const auto& s : desktop.screens->screens()) {
        if (detail::contains(s.frame, pointer->x, pointer->y)) {
            screen = s.frame;
            break;
        }
    }
    if (!screen) {
        return AskedFront{};
    }
    // The screens and the pointer are in points, the window list in the display server's
    // pixels: at a scale other than 1 they are compared in pixels.
    const auto inPixels =
        windows::pixelsFromPoints(QRectF(screen->x, screen->y, screen->width, screen->height));
    screen = Rect{inPixels.x(), inPixels.y(), inPixels.width(), inPixels.height()};
    const auto pointerInPixels = windows::pixelsFromPoints(QPointF(pointer->x, pointer->y));
    const auto app = capture::frontmostApplication(desktop.capture);
    if (!app || app->pid == desktop.capture.ownPID) {
        return AskedFront{};
    }
    const auto front = frontWindow(app->pid, desktop);
    if (!front) {
        return AskedFront{};
    }
    const auto entry =
        std::find_if(list.begin(), list.end(), [&](const Listed& l) { return l.id == front->id; });
    if (entry == list.end()) {
        return AskedFront{};
    }
    if (detail::contains(*screen, centreX(entry->bounds), centreY(entry->bounds))) {
        return AskedFront{};
    }
    std::vector<Listed> on;
    for (const auto& l : list) {
        if (detail::contains(*screen, centreX(l.bounds), centreY(l.bounds))) {
            on.push_back(l);
        }
    }
    if (on.empty()) {
        return AskedNothing{};
    }
    auto chosen = std::find_if(on.begin(), on.end(), [&](const Listed& l) {
        return detail::contains(l.bounds, pointerInPixels.x(), pointerInPixels.y());
    });
    const auto& c = chosen == on.end() ? on.front() : *chosen;
    return AskedPointer{c.id, c.pid, c.bounds, {app->pid, entry->bounds}};
}

void raise(ProcessID pid, const Rect& bounds, const InSituDesktop& desktop,
           const ax::Accessibility& accessibility) {
    constexpr double timeout = 0.2;
    auto near = [&](const Rect& f) {
        return std::abs(f.x - bounds.x) < 4 && std::abs(f.y - bounds.y) < 4 &&
               std::abs(f.width - bounds.width) < 4 && std::abs(f.height - bounds.height) < 4;
    };
    bool raised = false;
    if (const auto app = accessibility.applicationElement(pid)) {
        accessibility.setMessagingTimeout(app, timeout);
        const auto windowsOf =
            capture::elementArray(accessibility.copyAttributeValue(app, "AXWindows").value);
        for (const auto& w : windowsOf) {
            const auto frame = readFrame(w).frame;
            if (!frame || !near(*frame)) {
                continue;
            }
            accessibility.setMessagingTimeout(w, timeout);
            accessibility.setAttributeValue(w, "AXMain", true);
            raised = accessibility.performAction(w, "AXRaise") == ax::AXError::success;
            break;
        }
    }
    // No window of those bounds (or it could not be raised): the app alone comes to the front.
    if (!raised && desktop.focusDesktop) {
        desktop.focusDesktop().bringBack(pid);
    }
}

} // namespace torvane::insitu::InSituText
