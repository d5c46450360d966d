#include "Torvane/insitu/overlay/InSituDrawing.h"

#include "Torvane/insitu/overlay/InSituState.h"

#include <algorithm>
#include <cmath>

namespace torvane::insitu {

InSituJitter::InSituJitter(const std::string& seed)
    : state_(0xcbf29ce484222325ULL) {
    for (const unsigned char byte : seed) {
        state_ ^= byte;
        state_ *= 0x100000001b3ULL;
    }
    state_ |= 1;
}

double InSituJitter::next(double amplitude) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    const double r = double(state_ % 10000) / 10000.0;
    return (r * 2 - 1) * amplitude;
}

namespace drawing {

QPainterPath highlighterStrokes(const Lines& lines, const std::string& seed) {
    QPainterPath path;
    InSituJitter jitter(seed);
    for (const auto& line : lines) {
        // The order of the draws is the wobble: every mark repeats it exactly.
        const double y = line.center().y() + jitter.next(0.8);
        const double startX = line.left() - 2 + jitter.next(1.5);
        const double startY = y + jitter.next(1);
        const double endX = line.right() + 2 + jitter.next(1.5);
        const double endY = y + jitter.next(1);
        path.moveTo(startX, startY);
        path.lineTo(endX, endY);
    }
    return path;
}

double highlighterWidth(const Lines& lines) {
    if (lines.empty()) {
        return 0.92 * 16;
    }
    double lowest = lines.front().height();
    for (const auto& line : lines) {
        lowest = std::min(lowest, line.height());
    }
    return 0.92 * lowest;
}

double highlighterOpacity(const std::optional<InSituTint>& tint, bool hovered) {
    const double alpha = tint ? tint->alpha : InSituTint::fallback().alpha;
    return std::min(alpha + (hovered ? 0.08 : 0), 1.0);
}

QPainterPath underlines(const Lines& lines, double gap) {
    QPainterPath path;
    for (const auto& line : lines) {
        path.moveTo(line.left(), line.bottom() + gap);
        path.lineTo(line.right(), line.bottom() + gap);
    }
    return path;
}

QPainterPath squiggles(const Lines& lines, double gap) {
    QPainterPath path;
    for (const auto& line : lines) {
        if (!(line.width() > 0)) {
            continue;
        }
        const double y = line.bottom() + gap + 0.5;
        double x = line.left();
        bool up = true;
        path.moveTo(x, y);
        while (x < line.right()) {
            const double next = std::min(x + 2.5, line.right());
            path.quadTo((x + next) / 2, up ? y - 2.6 : y + 2.6, next, y);
            up = !up;
            x = next;
        }
    }
    return path;
}

QPainterPath marginBar(const Lines& lines) {
    QPainterPath path;
    if (lines.empty()) {
        return path;
    }
    double left = lines.front().left();
    double top = lines.front().top();
    double bottom = lines.front().bottom();
    for (const auto& line : lines) {
        left = std::min(left, line.left());
        top = std::min(top, line.top());
        bottom = std::max(bottom, line.bottom());
    }
    path.moveTo(left - 7, top + 2);
    path.lineTo(left - 7, bottom - 2);
    return path;
}

std::optional<QPointF> dotCentre(const Lines& lines, double diameter) {
    if (lines.empty()) {
        return std::nullopt;
    }
    const auto& first = lines.front();
    return QPointF(std::max(first.left() - 9, diameter * 0.5), first.center().y());
}

QRectF glowRegion(const Lines& lines, double glowX, double glowY) {
    const QRectF region = lines.empty() ? QRectF(0, 0, 0, 0) : unionOf(lines);
    return region.adjusted(-glowX, -glowY, glowX, glowY);
}

double glowRadius(const QRectF& region) {
    return std::min(region.height() * 0.5, 14.0);
}

namespace {

QPointF lerp(QPointF a, QPointF b, double t) {
    return a + (b - a) * t;
}

} // namespace

QPainterPath trimmed(const QPainterPath& path, double progress) {
    if (progress >= 1) {
        return path;
    }
    QPainterPath out;
    if (!(progress > 0)) {
        return out;
    }
    double left = path.length() * progress;
    QPointF at;
    for (int i = 0; i < path.elementCount() && left > 0;) {
        const auto e = path.elementAt(i);
        if (e.isMoveTo()) {
            at = e;
            out.moveTo(at);
            ++i;
            continue;
        }
        if (e.isLineTo()) {
            const QPointF to = e;
            const double length = std::hypot(to.x() - at.x(), to.y() - at.y());
            if (length <= left) {
                out.lineTo(to);
                left -= length;
            } else {
                out.lineTo(lerp(at, to, left / length));
                left = 0;
            }
            at = to;
            ++i;
            continue;
        }
        // A curve: its two control points and its end follow it.
        const QPointF c1 = path.elementAt(i);
        const QPointF c2 = path.elementAt(i + 1);
        const QPointF to = path.elementAt(i + 2);
        QPainterPath piece(at);
        piece.cubicTo(c1, c2, to);
        const double length = piece.length();
        if (length <= left) {
            out.cubicTo(c1, c2, to);
            left -= length;
        } else {
            // Split the curve where its length runs out (de Casteljau).
            const double t = piece.percentAtLength(left);
            const QPointF a = lerp(at, c1, t), b = lerp(c1, c2, t), c = lerp(c2, to, t);
            const QPointF d = lerp(a, b, t), f = lerp(b, c, t);
            out.cubicTo(a, d, lerp(d, f, t));
            left = 0;
        }
        at = to;
        i += 3;
    }
    return out;
}

LookSettings lookSettings(const AmbientMarks& marks) {
    return {marks.strength(), marks.weight(), marks.hoverBoost(), marks.pen()};
}

double shownLevel(double level, bool hovered, double hoverBoost) {
    return std::min(hovered ? level + hoverBoost : level, 1.0);
}

Look look(const LookInputs& in, const LookSettings& s) {
    const double weight = in.askedFor ? 1 : s.weight;
    const double strength = in.askedFor ? 1 : s.strength;
    const double opacity = strength * shownLevel(in.level, in.hovered, s.hoverBoost);
    Look out;
    out.pen = s.pen;
    switch (in.style) {
    case InSituMarkStyle::highlighter:
    case InSituMarkStyle::glow:
        out.opacity = opacity;
        break;
    case InSituMarkStyle::underline:
        out.opacity = opacity * 0.85;
        out.width = (in.hovered ? 2 : 1.5) * weight;
        break;
    case InSituMarkStyle::squiggle:
        out.opacity = opacity * 0.8;
        out.width = 1.25 * weight;
        break;
    case InSituMarkStyle::marginBar:
        out.opacity = opacity * 0.75;
        out.width = (in.hovered ? 3.5 : 2.5) * weight;
        break;
    case InSituMarkStyle::dot:
        out.opacity = opacity * 0.85;
        out.width = (in.hovered ? 8 : 6) * weight;
        break;
    }
    return out;
}

} // namespace drawing
} // namespace torvane::insitu
