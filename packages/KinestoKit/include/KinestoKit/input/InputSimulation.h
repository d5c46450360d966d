#pragma once
// Synthetic pointer, wheel and keyboard input for the acting tools, posted along one of the
// input desktop's routes: to one process (the pointer stays and the user keeps the focus),
// globally (the pointer moves; only where the caller allows it), or through the window
// dispatchers, which address one window inside a synthetic focus. Every operation blocks the
// calling thread for the pauses between its events.
//
// Whatever fails half way, every key or button this layer pressed is released before the
// failure is passed on.

#include "KinestoKit/input/InputServices.h"
#include "KinestoKit/input/MouseButtonKind.h"
#include "KinestoKit/snapshot/ElementRecord.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kinesto {

using ax::Point;
using ax::Rect;

namespace InputSimulation {

inline constexpr int maxKeyboardUnicodeChunkLength = 64;
// The pause after each pointer event, and after a scroll.
inline constexpr double mouseEventPause = 0.03;
inline constexpr double scrollPause = 0.1;

void clickTargeted(Point point, MouseButtonKind button, int clickCount, ax::ProcessID pid,
                   const InputServices& services);
void clickGlobally(Point point, MouseButtonKind button, int clickCount,
                   const InputServices& services);
void clickWithSkyLight(Point point, Point windowPoint, Rect windowBounds, std::uint32_t windowID,
                       int clickCount, ax::ProcessID pid, const InputServices& services);
void scrollTargeted(Point point, std::string_view direction, double pages, ax::ProcessID pid,
                    const InputServices& services);
void scrollGlobally(Point point, std::string_view direction, double pages,
                    const InputServices& services);
void dragTargeted(Point from, Point to, ax::ProcessID pid, const InputServices& services);
void dragGlobally(Point from, Point to, const InputServices& services);
void typeText(std::string_view text, ax::ProcessID pid, const InputServices& services);
void typeTextWithSkyLight(std::string_view text, std::uint32_t windowID, ax::ProcessID pid,
                          const InputServices& services);
void pressKey(std::string_view keys, ax::ProcessID pid, const InputServices& services);
void pressKeyWithSkyLight(std::string_view keys, std::uint32_t windowID, ax::ProcessID pid,
                          const InputServices& services);
// Raises the app's window through accessibility (then waits 0.12 s), else activates the app
// (then waits 0.25 s).
void prepareAppForGlobalPointerInput(const RunningAppDescriptor& app,
                                     const InputServices& services);

// The text cut between whole characters into chunks of at most `maxUTF16Units` UTF-16 units
// (one character longer than that is a chunk of its own); `maxUTF16Units` below 1 counts as 1.
std::vector<std::u16string> keyboardUnicodeChunks(std::string_view text, int maxUTF16Units);
// Steps of a global drag: a quarter of the distance, rounded up, from 10 to 60.
int dragStepCount(Point from, Point to);
// Wheel steps for a number of pages: 12 a page, rounded, at least 1.
std::int32_t scrollWheelDelta(double pages);

// The text typed as chunks along a route, pausing between chunks (for the dispatchers).
void typeTextAlong(const input::Route& route, std::string_view text, const InputServices& services);
// The key pressed along a route with its modifiers, then the settle (for the dispatchers).
void pressKeyAlong(const input::Route& route, std::string_view keys, const InputServices& services);

} // namespace InputSimulation

} // namespace kinesto
