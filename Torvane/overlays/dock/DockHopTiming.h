#pragma once
// The timings of sending a card into the dock that more than one object reads: the card's
// collapse, the hop's dot and the rail's rows. `DockHop` carries them as its own constants.

#include <chrono>

namespace torvane::overlays {

struct DockHopTiming {
    // Length of a card's collapse, start to dot.
    static constexpr std::chrono::milliseconds collapseDuration{480};
    // Share of the collapse spent before the dot stage when collapsing onto a button.
    static constexpr double ontoShare = 0.62;
    // Side of the collapsed dot, in points.
    static constexpr double dotSize = 14;
};

} // namespace torvane::overlays
