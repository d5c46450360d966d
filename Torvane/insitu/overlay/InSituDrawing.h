#pragma once
// The shapes of marks, in the canvas's own points (origin at its top-left corner, y down): the
// highlighter's hand-drawn strokes (a seeded wobble that repeats for the same mark, across
// launches), the underlines, squiggles, margin bar, dot and region glow of the other styles, and
// what each style's look makes of the settings, the hover and the reveal level.
//
// Paths are built and trimmed here: a trimmed path keeps the first `progress` of its length, in
// the order it was built, so lines draw on one after another, each from left to right.
//
// Pure; any thread.

#include "Torvane/insitu/overlay/InSituTint.h"
#include "Torvane/insitu/settings/AmbientMarks.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torvane::insitu {

// A seeded generator: the FNV-1a hash of the seed's bytes, then xorshift steps.
class InSituJitter {
public:
    explicit InSituJitter(const std::string& seed);
    // A value in [-amplitude, +amplitude).
    double next(double amplitude);
    std::uint64_t state() const { return state_; }

private:
    std::uint64_t state_;
};

namespace drawing {

using Lines = std::vector<QRectF>;

// ---- highlighter ----
QPainterPath highlighterStrokes(const Lines& lines, const std::string& seed);
// 0.92 x the lowest line; 14.72 without lines.
double highlighterWidth(const Lines& lines);
// The tint's opacity (the fallback's without one), 0.08 more while hovered, at most 1.
double highlighterOpacity(const std::optional<InSituTint>& tint, bool hovered);

// ---- the other styles ----
QPainterPath underlines(const Lines& lines, double gap);
QPainterPath squiggles(const Lines& lines, double gap);
QPainterPath marginBar(const Lines& lines);
// The dot's centre for a diameter; none without lines.
std::optional<QPointF> dotCentre(const Lines& lines, double diameter);
// The glow's rounded rectangle: the lines' union grown by glowX and glowY.
QRectF glowRegion(const Lines& lines, double glowX, double glowY);
double glowRadius(const QRectF& region);

// The first `progress` of a path's length (0: empty, 1: whole).
QPainterPath trimmed(const QPainterPath& path, double progress);

// What the settings, the hover and the level make of one styled mark.
struct Look {
    // The colour's opacity: strength x shown level, times the style's own factor.
    double opacity = 0;
    // The stroke's width, or the dot's diameter.
    double width = 0;
    QColor pen;
    friend bool operator==(const Look&, const Look&) = default;
};
struct LookInputs {
    InSituMarkStyle style = InSituMarkStyle::highlighter;
    double level = 1;
    bool hovered = false;
    bool askedFor = false;
};
struct LookSettings {
    double strength = 1;
    double weight = 1;
    double hoverBoost = 0;
    QColor pen;
};
LookSettings lookSettings(const AmbientMarks& marks);
// The level shown: the level, raised by the hover boost while hovered, at most 1.
double shownLevel(double level, bool hovered, double hoverBoost);
Look look(const LookInputs& in, const LookSettings& settings);

} // namespace drawing
} // namespace torvane::insitu
