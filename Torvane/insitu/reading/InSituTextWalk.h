#pragma once
// The working tables of one window read, shared by the walk (InSituText.cpp) and the finishing
// steps that refine what it collected (InSituTextRefine.cpp). Everything here lives for one
// read; nodes are numbered in the order they are queued (the window is node 0).

#include "Torvane/insitu/reading/InSituReading.h"
#include "Torvane/insitu/reading/InSituText.h"
#include "platform/clock/Clock.h"

#include <optional>
#include <string>
#include <vector>

namespace torvane::insitu::detail {

using platform::ax::Element;
using platform::ax::Rect;

struct Box {
    Rect rect;
    std::string role;
};

struct Label {
    std::string role;
    std::string subrole;
    std::string label;
};

struct Walk {
    Rect frame;
    platform::Clock* clock = nullptr;

    std::vector<Element> nodes;
    std::vector<int> parents;
    std::vector<int> depths;
    std::vector<InSituText::Region> regions;
    std::vector<int> regionStarts;
    // Of the nodes that were read (indexed by node; none for the rest).
    std::vector<std::optional<Box>> boxes;
    std::vector<std::optional<std::string>> kinds;
    std::vector<std::optional<Label>> labels;
    std::vector<std::vector<std::string>> outline;
    std::vector<std::optional<InSituText::Region>> nodeRegions;
    // The pieces, and the node that produced each.
    std::vector<InSituElement> pieces;
    std::vector<int> owners;
    // (piece index, full text) of pieces whose text may be cut off on screen.
    std::vector<std::pair<std::size_t, std::string>> cutCandidates;
    std::vector<std::string> urls;
    std::vector<std::string> notes;

    // The node, then its parent, up to node 0; empty for a negative number.
    std::vector<int> chain(int node) const {
        std::vector<int> out;
        for (int n = node; n >= 0 && n < int(parents.size()); n = parents[std::size_t(n)]) {
            out.push_back(n);
        }
        return out;
    }
    // The node's element, then its ancestors' up to the window's.
    std::vector<Element> ancestry(int node) const {
        std::vector<Element> out;
        for (int n : chain(node)) {
            out.push_back(nodes[std::size_t(n)]);
        }
        return out;
    }
    const std::string& roleOf(int node) const {
        static const std::string none;
        const auto& b = boxes[std::size_t(node)];
        return b ? b->role : none;
    }
    // One line of the notes: the element's role and what went wrong. Only the first few are kept.
    void note(const std::string& role, const std::string& what) {
        if (notes.size() < maxNotes) {
            notes.push_back((role.empty() ? std::string("an element") : role) + ": " + what);
        }
    }
    static constexpr std::size_t maxNotes = 40;
};

// The finishing steps, in their order: cut texts, joined lines, blocks, regions, areas and
// overlaps, groups. Leaves the finished pieces, blocks and groups in `reading`.
void refine(Walk& walk, InSituReading& reading);

// Rectangle tests as the platform's geometry makes them.
inline bool isEmpty(const Rect& r) {
    return !(r.width > 0) || !(r.height > 0);
}
inline bool intersects(const Rect& a, const Rect& b) {
    if (isEmpty(a) || isEmpty(b)) {
        return false;
    }
    return a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY();
}
inline bool contains(const Rect& outer, const Rect& inner) {
    if (isEmpty(inner) || isEmpty(outer)) {
        return false;
    }
    return inner.x >= outer.x && inner.y >= outer.y && inner.maxX() <= outer.maxX() &&
           inner.maxY() <= outer.maxY();
}
inline bool contains(const Rect& r, double x, double y) {
    return !isEmpty(r) && x >= r.x && x < r.maxX() && y >= r.y && y < r.maxY();
}
inline Rect united(const Rect& a, const Rect& b) {
    const double x = std::min(a.x, b.x);
    const double y = std::min(a.y, b.y);
    return {x, y, std::max(a.maxX(), b.maxX()) - x, std::max(a.maxY(), b.maxY()) - y};
}
inline Rect insetBy(const Rect& r, double d) {
    return {r.x + d, r.y + d, r.width - 2 * d, r.height - 2 * d};
}

} // namespace torvane::insitu::detail
