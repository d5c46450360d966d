#pragma once
// The cursor window's picture worked out from the face's metrics alone, and its comparison
// with a rendering or a screenshot, tolerant of anti-aliasing along the outlines.

#include "KinestoKit/cursor/CursorGeometry.h"

#include <QColor>
#include <QImage>
#include <optional>
#include <string>
#include <vector>

namespace kinesto::testing {

// How the face is posed: its lean, its click hop, and how far it is moved from the tip
// anchor (the body offset, and on a screen the fraction of a point the window's position
// could not take).
struct GlyphPose {
    double lean = 0;
    double hop = 0;
    CursorVector body;
};

// The reference picture of the 126 × 126 window at the given device pixels per point: ink,
// white or clear at every pixel away from an outline; pixels within reach of an outline are
// marked as not compared.
QImage glyphReference(const GlyphPose& pose, double scale);

struct GlyphComparison {
    int compared = 0;
    int wrong = 0;
    int ink = 0;
    // The first few wrong pixels, described.
    std::vector<std::string> wrongPixels;
    bool matches() const { return wrong == 0 && ink > 0; }
};

// Compares a picture of the window with the reference: face pixels exactly, up to rounding.
// Outside the face only the soft shadow may show: over nothing (a rendering) black at most
// 35 % opaque; over `background` (a screenshot) that colour darkened by at most 35 %.
GlyphComparison compareWithGlyphReference(const QImage& picture, const QImage& reference,
                                          std::optional<QColor> background = std::nullopt);

// The comparison as test expectations, naming `what` in every failure.
void expectMatchesGlyphReference(const QImage& picture, const QImage& reference,
                                 const std::string& what,
                                 std::optional<QColor> background = std::nullopt);

} // namespace kinesto::testing
