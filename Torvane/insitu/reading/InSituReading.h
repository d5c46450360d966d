#pragma once
// What one read of another app's window gives: its pieces of text with their rectangles and
// accessibility elements, the larger visible containers, an indented outline of the part of the
// tree that was read, the addresses of its web areas and the groups (lists, tables, panes) that
// hold the pieces.
//
// Rectangles are in global screen points with a top-left origin; character ranges count UTF-16
// units of the element's text. The elements belong to the connection of the thread that read
// them ("torvane.in-situ.text").

#include "Torvane/contracts/JustInTimeRecords.h"
#include "platform/accessibility/AXValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torvane::insitu {

// One piece of read text.
struct InSituElement {
    // An element lying over the piece, with its box.
    struct Overlap {
        platform::ax::Element element;
        platform::ax::Rect rect;
    };
    // The first fragment of a piece joined from several static texts.
    struct Own {
        std::string text;
        platform::ax::Rect rect;
    };

    // Trimmed of white space and line breaks; the refinement may shorten it to its visible part
    // or join fragments into it.
    std::string text;
    platform::ax::Rect rect;
    // The element that holds the text (a text field's or area's element for one of its lines).
    std::optional<platform::ax::Element> ax;
    // For a line of a text field or area: its range in the element's value, and the line as the
    // element gives it, untrimmed.
    std::optional<platform::ax::Range> range;
    std::optional<std::string> line;
    // The holding element, then its ancestors up to the read window's element, nearest first.
    std::vector<platform::ax::Element> ancestry;
    std::vector<Overlap> overlaps;
    // The nearest enclosing scroll area or web area, else the window frame; absent until the
    // read has finished.
    std::optional<platform::ax::Rect> area;
    std::optional<std::string> region;
    // Index into the reading's groups of the nearest group that holds the piece.
    std::optional<std::int64_t> group;
    std::optional<Own> own;
};

// The reading of one window.
struct InSituReading {
    struct Block {
        platform::ax::Element element;
        platform::ax::Rect rect;
    };

    // In document order (the tree's pre-order).
    std::vector<InSituElement> elements;
    // Visible containers of a useful size, in no particular order.
    std::vector<Block> blocks;
    // The outline of the read part of the tree, one entry a line.
    std::vector<std::string> tree;
    // The distinct addresses of the web areas read, ascending.
    std::vector<std::string> urls;
    std::vector<contracts::JustInTimeGroup> groups;
    // What could not be read, one line an element: its role and the error ("AXTextArea:
    // cannotComplete"), for the diagnostics of whoever asked. Never logged by the reader.
    std::vector<std::string> notes;
    // The window shows a page of a website the user excluded: nothing of it was kept.
    bool excluded = false;
};

} // namespace torvane::insitu
