#include "Torvane/chat/WrappingRows.h"

#include <algorithm>
#include <limits>

namespace torvane::chat {

std::vector<WrappingRows::Rect> WrappingRows::place(const std::vector<Measure>& tiles, double width,
                                                    double spacing) {
    std::vector<Rect> out;
    out.reserve(tiles.size());
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    for (const auto& measure : tiles) {
        auto size = measure(std::nullopt);
        if (size.width > width) {
            size = measure(width);
        }
        if (x > 0 && x + size.width > width) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        out.push_back(Rect{x, y, std::min(size.width, width), size.height});
        // The unclamped width: a tile wider than the row pushes the next one into a new row.
        x += size.width + spacing;
        rowHeight = std::max(rowHeight, size.height);
    }
    return out;
}

WrappingRows::Size WrappingRows::sizeThatFits(const std::vector<Measure>& tiles,
                                              std::optional<double> width, double spacing) {
    Size out;
    for (const auto& r :
         place(tiles, width.value_or(std::numeric_limits<double>::infinity()), spacing)) {
        out.width = std::max(out.width, r.x + r.width);
        out.height = std::max(out.height, r.y + r.height);
    }
    return out;
}

} // namespace torvane::chat
