#pragma once
// The layout of the tiles under a sent message: tiles left to right, wrapping into a new row when
// the next one would cross the available width. Pure arithmetic, so the view only asks each tile
// its size and places it where this says.

#include <functional>
#include <optional>
#include <vector>

namespace torvane::chat {

namespace WrappingRows {

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A tile's answer to a proposed width (none: its ideal size).
using Measure = std::function<Size(std::optional<double> proposedWidth)>;

// One rectangle per tile, in order, with the origin at the top left. A tile wider than `width`
// is asked again at `width`, is shown at most that wide, and stands in a row of its own; the
// first tile of a row never wraps; a tile ending exactly at `width` stays in its row.
std::vector<Rect> place(const std::vector<Measure>& tiles, double width, double spacing);

// The size of the rows for a proposed width (none: every tile in one row): the widest row's
// right edge and the lowest bottom edge.
Size sizeThatFits(const std::vector<Measure>& tiles, std::optional<double> width, double spacing);

} // namespace WrappingRows

} // namespace torvane::chat
