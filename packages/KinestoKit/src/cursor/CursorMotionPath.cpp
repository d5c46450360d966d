#include "KinestoKit/cursor/CursorMotionPath.h"

#include "KinestoKit/cursor/CursorMotionSprings.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace kinesto {

std::string cursorIdentifier(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

CursorMotionPath CursorMotionPath::curved(CursorPoint start, CursorPoint end,
                                          std::optional<double> curveDirection, double curveScale) {
    CursorVector d = end - start;
    double length = std::max(d.length(), 1.0);
    double magnitude = clamped(0.22 * length, 28, 110);
    double sign = curveDirection ? *curveDirection : (d.dx >= 0 ? 1.0 : -1.0);
    double c = std::max(curveScale, 0.0);
    CursorVector normal = CursorVector{-d.dy, d.dx} / std::max(d.length(), 0.001);
    CursorVector o = (sign * c * magnitude) * normal;

    CursorPoint control1, control2;
    if (c == 0) {
        control1 = start + d / 3;
        control2 = start + (2.0 / 3.0) * d;
    } else {
        // The horizontal and vertical fractions differ on purpose: the curve leaves more
        // sideways than it advances.
        control1 = {start.x + 0.18 * d.dx + o.dx, start.y + 0.1 * d.dy + o.dy};
        control2 = {start.x + 0.8 * d.dx + 0.48 * o.dx, start.y + 0.96 * d.dy + 0.48 * o.dy};
    }
    return singleSegment(start, end, control1, control2, c);
}

CursorMotionPath CursorMotionPath::singleSegment(CursorPoint start, CursorPoint end,
                                                 CursorPoint control1, CursorPoint control2,
                                                 double curveScale) {
    CursorMotionPath path;
    path.start = start;
    path.end = end;
    path.startControl = control1;
    path.endControl = control2;
    path.segments = {{end, control1, control2}};
    path.curveScale = curveScale;
    return path;
}

CursorMotionSample CursorMotionPath::sample(double t) const {
    if (segments.empty()) {
        return {start, {1, 0}};
    }
    const std::size_t n = segments.size();
    std::size_t i;
    double s;
    if (t <= 0) {
        i = 0;
        s = 0;
    } else if (t >= 1) {
        i = n - 1;
        s = 1;
    } else {
        double x = t * double(n);
        i = std::min(n - 1, std::size_t(x));
        s = x - double(i);
    }
    const CursorPoint p0 = i == 0 ? start : segments[i - 1].end;
    const CursorPoint p1 = segments[i].control1;
    const CursorPoint p2 = segments[i].control2;
    const CursorPoint p3 = segments[i].end;
    const double u = 1 - s;
    const double b0 = u * u * u, b1 = 3 * s * u * u, b2 = 3 * s * s * u, b3 = s * s * s;
    CursorPoint point{b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x,
                      b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y};
    CursorVector derivative =
        (3 * u * u) * (p1 - p0) + (6 * s * u) * (p2 - p1) + (3 * s * s) * (p3 - p2);
    return {point, derivative / std::max(derivative.length(), 0.001)};
}

namespace {

int sampleCount(std::size_t segments, int samplesPerSegment) {
    long long k = samplesPerSegment < 2 ? 1 : samplesPerSegment;
    long long n = (long long)segments * k;
    return n < 2 ? 1 : int(n);
}

} // namespace

std::vector<CursorPoint> CursorMotionPath::sampledConstraintPoints(int samplesPerSegment) const {
    const int n = sampleCount(segments.size(), samplesPerSegment);
    std::vector<CursorPoint> points;
    points.reserve(std::size_t(n));
    for (int i = 1; i <= n; ++i) {
        points.push_back(point(double(i) / n));
    }
    return points;
}

CursorMotionMeasurement CursorMotionPath::measure(const std::optional<CursorRect>& bounds,
                                                  double minStepDistance,
                                                  int samplesPerSegment) const {
    constexpr double pi = std::numbers::pi;
    constexpr double padding = 20;
    const int n = sampleCount(segments.size(), samplesPerSegment);
    CursorMotionMeasurement m;
    m.staysInBounds = !bounds || contains(*bounds, start, padding);
    CursorPoint previous = start;
    std::optional<double> previousHeading;
    for (int i = 1; i <= n; ++i) {
        CursorPoint p = point(double(i) / n);
        if (m.staysInBounds && bounds) {
            m.staysInBounds = contains(*bounds, p, padding);
        }
        double step = distance(previous, p);
        // A short step is carried into the next one rather than read as a heading.
        if (step <= minStepDistance) {
            continue;
        }
        double heading = std::atan2(p.y - previous.y, p.x - previous.x);
        m.length += step;
        if (previousHeading) {
            double delta = heading - *previousHeading;
            if (delta > pi) {
                delta -= 2 * pi;
            } else if (delta < -pi) {
                delta += 2 * pi;
            }
            m.angleChangeEnergy += delta * delta;
            m.maxAngleChange = std::max(m.maxAngleChange, std::fabs(delta));
            m.totalTurn += std::fabs(delta);
        }
        previous = p;
        previousHeading = heading;
    }
    return m;
}

namespace {

constexpr std::pair<CursorMotionKind, std::string_view> kindTexts[] = {
    {CursorMotionKind::base, "base"},
    {CursorMotionKind::arched, "arched"},
};

} // namespace

std::string_view toString(CursorMotionKind kind) {
    for (auto [k, text] : kindTexts) {
        if (k == kind) {
            return text;
        }
    }
    return {};
}

std::optional<CursorMotionKind> cursorMotionKind(std::string_view text) {
    for (auto [k, t] : kindTexts) {
        if (t == text) {
            return k;
        }
    }
    return std::nullopt;
}

namespace OfficialCursorMotionModel {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

struct Extents {
    double start;
    double end;
};

Extents binaryPiecewisePrimaryExtents(double distance) {
    double p = primaryDistanceScale * distance;
    if (p < 48) {
        return {48, 48};
    }
    if (p < 640) {
        return {p, directSpanScale * distance};
    }
    return {640, 0.15 * distance < 640 ? 48.0 : 640.0};
}

double binaryPiecewiseHandleExtent(double distance) {
    double q = secondaryDistanceScale * distance;
    if (q < 50) {
        return 50;
    }
    return q < 640 ? q : 520;
}

double clipPositiveRay(CursorPoint origin, CursorVector direction,
                       const std::optional<CursorRect>& bounds) {
    if (!bounds) {
        return infinity;
    }
    double tx = direction.dx > 0   ? (bounds->maxX() - origin.x) / direction.dx
                : direction.dx < 0 ? (bounds->minX() - origin.x) / direction.dx
                                   : infinity;
    double ty = direction.dy > 0   ? (bounds->maxY() - origin.y) / direction.dy
                : direction.dy < 0 ? (bounds->minY() - origin.y) / direction.dy
                                   : infinity;
    return std::max(std::min(tx, ty), 0.0);
}

CursorVector normalizedOrDefault(CursorVector v, double minimumLength) {
    double l = v.length();
    if (l < minimumLength || l < normalizationEpsilon) {
        return {1, 0};
    }
    return v / l;
}

double scoreCandidate(double distance, const CursorMotionMeasurement& m) {
    double score = scoreExcessLengthWeight * std::max(m.length / std::max(distance, 1.0) - 1, 0.0) +
                   scoreAngleEnergyWeight * m.angleChangeEnergy +
                   scoreMaxAngleWeight * m.maxAngleChange + scoreTotalTurnWeight * m.totalTurn;
    return m.staysInBounds ? score : score + scoreOutOfBoundsPenalty;
}

CursorMotionCandidate makeCandidate(std::string identifier, CursorMotionKind kind, int side,
                                    std::optional<double> tableAScale,
                                    std::optional<double> tableBScale, CursorMotionPath path,
                                    double distance, const std::optional<CursorRect>& bounds) {
    CursorMotionCandidate c;
    c.identifier = std::move(identifier);
    c.kind = kind;
    c.side = side;
    c.tableAScale = tableAScale;
    c.tableBScale = tableBScale;
    c.measurement = path.measure(bounds, minimumStepDistance, 24);
    c.score = scoreCandidate(distance, c.measurement);
    c.path = std::move(path);
    return c;
}

} // namespace

std::vector<CursorMotionCandidate> makeCandidates(CursorPoint s, CursorPoint e,
                                                  const std::optional<CursorRect>& bounds) {
    const double dist = std::max((e - s).length(), 0.001);
    const CursorVector u = (e - s) / dist;
    const CursorVector gl = guideVectorInLocalBasis;
    const CursorVector g{gl.dx * u.dx - gl.dy * u.dy, gl.dx * u.dy + gl.dy * u.dx};

    const Extents extents = binaryPiecewisePrimaryExtents(dist);
    const double clipStart = clipPositiveRay(s, g, bounds);
    const double clipEnd = clipPositiveRay(e, -g, bounds);
    const double hs = std::min(clipStart, extents.start);
    const double he = std::min(clipEnd, extents.end);
    const double hsScaled = std::min(clipStart, std::max(0.0, sideBiasScale * hs));
    const double heScaled = std::min(clipEnd, std::max(0.0, sideBiasScale * he));
    const CursorPoint cs = s + hs * g;
    const CursorPoint ce = e - he * g;
    const CursorPoint csScaled = s + hsScaled * g;
    const CursorPoint ceScaled = e - heScaled * g;

    const double a = binaryPiecewiseHandleExtent(dist);
    const double r = clamped(arcDistanceScale * dist, candidateArcMin, candidateArcMax);
    // The normal on the side of the travel line where the guide lies.
    const CursorVector n =
        u.dx * g.dy < u.dy * g.dx ? CursorVector{u.dy, -u.dx} : CursorVector{-u.dy, u.dx};
    const CursorVector tangent = normalizedOrDefault(dist * u + r * n, a);
    const CursorPoint mid{(s.x + e.x) / 2, (s.y + e.y) / 2};
    const CursorPoint arcBase = mid + (sideBiasScale * hs) * g;

    std::vector<CursorMotionCandidate> out;
    out.reserve(20);
    out.push_back(makeCandidate("base-full-guide", CursorMotionKind::base, 0, std::nullopt,
                                std::nullopt, CursorMotionPath::singleSegment(s, e, cs, ce, 1),
                                dist, bounds));
    out.push_back(makeCandidate(
        "base-scaled-guide", CursorMotionKind::base, 0, std::nullopt, std::nullopt,
        CursorMotionPath::singleSegment(s, e, csScaled, ceScaled, 0.65), dist, bounds));
    for (double ta : tableA) {
        for (double tb : tableB) {
            for (int side : {1, -1}) {
                CursorPoint arc = arcBase + (a * ta * side) * n;
                CursorPoint arcIn = arc - (r * tb) * tangent;
                CursorPoint arcOut = arc + (r * tb) * tangent;
                CursorMotionPath p;
                p.start = s;
                p.end = e;
                p.startControl = cs;
                p.arc = arc;
                p.arcIn = arcIn;
                p.arcOut = arcOut;
                p.endControl = ce;
                p.segments = {{arc, cs, arcIn}, {e, arcOut, ce}};
                p.curveScale = tb;
                std::string id = "a";
                id += cursorIdentifier(ta);
                id += "-b";
                id += cursorIdentifier(tb);
                id += side == 1 ? "-positive" : "-negative";
                out.push_back(makeCandidate(std::move(id), CursorMotionKind::arched, side, ta, tb,
                                            std::move(p), dist, bounds));
            }
        }
    }
    return out;
}

std::optional<std::size_t> bestCandidateIndex(const std::vector<CursorMotionCandidate>& all) {
    bool anyInBounds = false;
    for (const auto& c : all) {
        anyInBounds = anyInBounds || c.measurement.staysInBounds;
    }
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& c = all[i];
        if (anyInBounds && !c.measurement.staysInBounds) {
            continue;
        }
        if (!best || c.score < all[*best].score ||
            (c.score == all[*best].score && c.identifier < all[*best].identifier)) {
            best = i;
        }
    }
    return best;
}

std::optional<CursorMotionCandidate>
chooseBestCandidate(const std::vector<CursorMotionCandidate>& candidates) {
    auto i = bestCandidateIndex(candidates);
    if (!i) {
        return std::nullopt;
    }
    return candidates[*i];
}

double closeEnoughTime() {
    static const double time =
        CursorMotionProgressAnimator::closeEnoughTime(CursorMotionSpringConfiguration::official());
    return time;
}

double calibratedTravelDuration(double, const CursorMotionMeasurement&) {
    return closeEnoughTime();
}

} // namespace OfficialCursorMotionModel

} // namespace kinesto
