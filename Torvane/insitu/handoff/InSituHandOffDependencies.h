#pragma once
// What the hand-off watcher is given, apart from the watcher, so that whoever only fills it in
// (the session's dependencies) need not see the watcher.

#include "Torvane/insitu/reading/InSituSelectionReader.h"
#include "Torvane/runtime/TimerSource.h"

#include <QPointF>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvane::platform::windows {
class DisplayScreens;
struct ScreenScale;
class ActiveWindowMonitor;
class OverlayWindows;
} // namespace torvane::platform::windows
namespace torvane::platform::input {
class TextKeyGrab;
}
namespace torvane::capture {
class InputEventTap;
}
namespace torvane::identity {
class InteractionEvents;
}
namespace torvane::overlays {
class CardCollapse;
}

namespace torvane::insitu {

class InSituHandOffState;
class InSituHandOffSurface;

struct InSituFrontApp {
    std::int32_t pid = 0;
    // Its desktop entry; none when unknown.
    std::optional<std::string> identifier;
};

struct InSituHandOffDependencies {
    std::shared_ptr<runtime::TimerSource> timers;
    // The desktop's raw input; none: the tests hand events to `handle`.
    capture::InputEventTap* input = nullptr;
    // Whether the pointer now shows the text cursor (called on the listener's thread).
    std::function<bool()> onText;
    // Where the pointer is.
    std::function<std::optional<QPointF>()> pointer;
    // The app in front, and this process.
    std::function<std::optional<InSituFrontApp>()> frontApp;
    std::int32_t ownPID = 0;
    // Whether the app may not be read.
    std::function<bool(const std::optional<std::string>& identifier)> excluded;
    // Whether this process may read other apps' elements.
    std::function<bool()> trusted;
    // Reads the app's selection off the GUI thread; `done` on the GUI thread.
    std::function<void(std::int32_t pid, InSituSelectionReader::Options,
                       std::function<void(InSituSelectionReader::Read)> done)>
        read;
    // Copies the app's selection (its PRIMARY selection of that press) off the GUI thread.
    std::function<void(std::int32_t pid, std::uint32_t pressTime,
                       std::function<void(std::optional<std::string>)> done)>
        copy;
    // The keys that type text, taken while the button shows over read-only text; none: no
    // key is ever taken.
    platform::input::TextKeyGrab* keys = nullptr;
    const platform::windows::DisplayScreens* screens = nullptr;
    // The screens' scales, which turn the display's pixels into points; none: the
    // application's screens.
    std::function<std::vector<platform::windows::ScreenScale>()> scales;
    const platform::windows::ActiveWindowMonitor* activeWindows = nullptr;
    platform::windows::OverlayWindows* overlayWindows = nullptr;
    identity::InteractionEvents* analytics = nullptr;
    std::chrono::milliseconds doubleClick{400};
    // The button's window, made on first use; none: nothing shows.
    std::function<std::unique_ptr<InSituHandOffSurface>(InSituHandOffState&,
                                                        overlays::CardCollapse&)>
        makeSurface;
};

} // namespace torvane::insitu
