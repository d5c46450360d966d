#pragma once
// Where the dock rests: a corner of one screen's visible frame (`AmbientDockCorner`), and that
// corner on the screen with a display number (`AmbientDockPlacement`, DisplayScreens.h says how
// a screen is numbered). Also the screen a placement names among the connected ones.

#include "Torvane/contracts/JsonCoding.h"
#include "platform/windows/DisplayScreens.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace torvane::overlays {

enum class AmbientDockCorner { topLeft, topRight, bottomLeft, bottomRight };

} // namespace torvane::overlays

namespace torvane::contracts {
template <>
struct EnumTable<overlays::AmbientDockCorner> {
    using C = overlays::AmbientDockCorner;
    static constexpr std::string_view name = "AmbientDockCorner";
    static constexpr EnumEntry<C> entries[] = {
        {C::topLeft, "topLeft"},
        {C::topRight, "topRight"},
        {C::bottomLeft, "bottomLeft"},
        {C::bottomRight, "bottomRight"},
    };
};
} // namespace torvane::contracts

namespace torvane::overlays {

// Every corner, in the order above.
inline constexpr std::array<AmbientDockCorner, 4> allCorners = {
    AmbientDockCorner::topLeft, AmbientDockCorner::topRight, AmbientDockCorner::bottomLeft,
    AmbientDockCorner::bottomRight};

// The corner's stored text, and the corner of a text (none for any other text: the match is
// exact, case included).
std::string_view rawValue(AmbientDockCorner corner);
std::optional<AmbientDockCorner> cornerNamed(std::string_view text);

constexpr bool isTop(AmbientDockCorner c) {
    return c == AmbientDockCorner::topLeft || c == AmbientDockCorner::topRight;
}
constexpr bool isLeft(AmbientDockCorner c) {
    return c == AmbientDockCorner::topLeft || c == AmbientDockCorner::bottomLeft;
}

struct AmbientDockPlacement {
    std::uint32_t displayID = 0;
    AmbientDockCorner corner = AmbientDockCorner::bottomRight;
    friend bool operator==(const AmbientDockPlacement&, const AmbientDockPlacement&) = default;
};

// The screen a placement names: the first screen with its display number, else the main
// screen; none when there is no screen at all.
std::optional<platform::windows::DisplayScreen>
placedScreen(const std::vector<platform::windows::DisplayScreen>& screens,
             const std::optional<platform::windows::DisplayScreen>& mainScreen,
             const AmbientDockPlacement& placement);
std::optional<platform::windows::DisplayScreen>
placedScreen(const platform::windows::DisplayScreens& screens,
             const AmbientDockPlacement& placement);

} // namespace torvane::overlays
