#pragma once
// The small icon of an item beside the pointer or in a dock row: a symbol by name, a caption
// (the pointer icon shows it upper-cased) and whether the pulsing running circle stands in for
// the symbol.

#include <string>

namespace torvane::overlays {

struct CursorIconParameters {
    std::string symbolName = "circle";
    std::string text;
    bool isRunning = false;
    friend bool operator==(const CursorIconParameters&, const CursorIconParameters&) = default;
};

} // namespace torvane::overlays
