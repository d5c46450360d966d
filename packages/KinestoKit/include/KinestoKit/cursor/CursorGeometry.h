#pragma once
// Plain double-precision points, vectors and rectangles for the agent cursor, in one flat
// screen space (top-left origin, y growing downwards, in points).

#include "platform/accessibility/AXValue.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kinesto {

struct CursorVector {
    double dx = 0;
    double dy = 0;

    double length() const { return std::hypot(dx, dy); }
    // (−dy, dx): a quarter turn from this vector.
    CursorVector perpendicular() const { return {-dy, dx}; }
    CursorVector scaled(double by) const { return {dx * by, dy * by}; }
    // Scaled down to `maxLength` when longer than it (and longer than 0.001), else as is.
    CursorVector limited(double maxLength) const {
        double l = length();
        if (l > maxLength && l > 0.001) {
            return scaled(maxLength / l);
        }
        return *this;
    }
    friend CursorVector operator+(CursorVector a, CursorVector b) {
        return {a.dx + b.dx, a.dy + b.dy};
    }
    friend CursorVector operator-(CursorVector a, CursorVector b) {
        return {a.dx - b.dx, a.dy - b.dy};
    }
    friend CursorVector operator-(CursorVector a) { return {-a.dx, -a.dy}; }
    friend CursorVector operator*(double s, CursorVector a) { return a.scaled(s); }
    friend CursorVector operator/(CursorVector a, double s) { return {a.dx / s, a.dy / s}; }
    friend bool operator==(const CursorVector&, const CursorVector&) = default;
};

struct CursorPoint {
    double x = 0;
    double y = 0;

    friend CursorVector operator-(CursorPoint a, CursorPoint b) { return {a.x - b.x, a.y - b.y}; }
    friend CursorPoint operator+(CursorPoint p, CursorVector v) { return {p.x + v.dx, p.y + v.dy}; }
    friend CursorPoint operator-(CursorPoint p, CursorVector v) { return {p.x - v.dx, p.y - v.dy}; }
    friend bool operator==(const CursorPoint&, const CursorPoint&) = default;
};

inline double distance(CursorPoint a, CursorPoint b) {
    return (b - a).length();
}

// Sizes and rectangles are the platform layer's own.
using CursorSize = torvane::platform::ax::Size;
using CursorRect = torvane::platform::ax::Rect;

// Whether the rectangle grown by `padding` on every side holds the point: minimum edges
// inside, maximum edges outside, so that adjacent rectangles never share a point.
inline bool contains(const CursorRect& r, CursorPoint p, double padding = 0) {
    return p.x >= r.minX() - padding && p.x < r.maxX() + padding && p.y >= r.minY() - padding &&
           p.y < r.maxY() + padding;
}

// The smallest rectangle that holds both.
inline CursorRect united(const CursorRect& a, const CursorRect& b) {
    double x0 = std::min(a.minX(), b.minX());
    double y0 = std::min(a.minY(), b.minY());
    double x1 = std::max(a.maxX(), b.maxX());
    double y1 = std::max(a.maxY(), b.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

// The value pulled into [lower, upper]; the lower bound wins when the range is empty.
inline double clamped(double value, double lower, double upper) {
    return std::max(lower, std::min(value, upper));
}

// A number as the candidate identifiers write it: two decimals ("%.2f").
std::string cursorIdentifier(double value);

} // namespace kinesto
