#include "KinestoKit/cursor/HeadingDrivenCursorMotionModel.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

namespace kinesto::HeadingDrivenCursorMotionModel {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double defaultArcFlow = 0.64;

CursorVector normalizedOrDefault(CursorVector v) {
    return v / std::max(v.length(), 0.001);
}

struct MotionMetrics {
    CursorPoint start;
    CursorPoint end;
    double dx;
    double dy;
    double distance;
    CursorVector direction;
    CursorVector normal;
    double horizontalFactor;
    double verticalFactor;
    double diagonalFactor;
    double closeFactor;
    double farFactor;

    MotionMetrics(CursorPoint s, CursorPoint e)
        : start(s)
        , end(e)
        , dx(e.x - s.x)
        , dy(e.y - s.y) {
        double h = std::hypot(dx, dy);
        distance = std::max(h, 1.0);
        direction = CursorVector{dx, dy} / std::max(h, 0.001);
        normal = normalizedOrDefault(direction.perpendicular());
        horizontalFactor = std::fabs(dx) / distance;
        verticalFactor = std::fabs(dy) / distance;
        diagonalFactor = 2 * std::min(horizontalFactor, verticalFactor);
        closeFactor = clamped(1 - distance / 280, 0, 1);
        farFactor = clamped((distance - 180) / 540, 0, 1);
    }
};

enum class Family { direct, turn, brake, orbit };

struct MotionDescriptor {
    std::string_view id;
    Family family;
    int side;
    double startReachScale;
    double endReachScale;
    double startLineWeight;
    double endLineWeight;
    double startHeadingWeight;
    double endHeadingWeight;
    double startNormalScale;
    double endNormalScale;
    double startGuideNormalBias;
    double endGuideNormalBias;
    double startFlowWeight;
    double endFlowWeight;
    double flowShift;
    double arcScale;
    double scoreBias;

    CursorMotionKind kind() const {
        return family == Family::direct ? CursorMotionKind::base : CursorMotionKind::arched;
    }
};

struct MotionScoringContext {
    const MotionMetrics& metrics;
    CursorVector startForward;
    CursorVector endForward;
    int preferredSide = 1;

    double turnDemand() const {
        return std::min(std::fabs(signedAngle(startForward, metrics.direction)) / pi, 1.0);
    }
    double arrivalDemand() const {
        return std::min(std::fabs(signedAngle(metrics.direction, endForward)) / pi, 1.0);
    }
    double directness() const {
        return clamped(1 - std::max(turnDemand(), 0.82 * arrivalDemand()), 0, 1);
    }
};

int preferredTurnSide(const MotionMetrics& m, CursorVector startForward, CursorVector endForward) {
    double a = signedAngle(startForward, m.direction);
    if (std::fabs(a) > 0.16) {
        return a > 0 ? 1 : -1;
    }
    double b = signedAngle(m.direction, endForward);
    if (std::fabs(b) > 0.18) {
        return b > 0 ? -1 : 1;
    }
    if (0.72 * std::fabs(m.dx) >= std::fabs(m.dy)) {
        return m.dx < 0 ? -1 : 1;
    }
    return m.dy > 0 ? -1 : 1;
}

std::array<MotionDescriptor, 10> descriptors(const MotionMetrics& m, int p) {
    const double f = m.farFactor;
    const double t = 0.9 + 0.3 * f;
    const double b = 0.74 + 0.24 * f;
    const double o = 0.82 + 0.26 * f;
    using F = Family;
    // clang-format off
    return {{
        {"direct-tight",        F::direct, 0,  0.9,  0.86, 1.12,  1.04,  0.18, 0.2,  0.02, 0.02, 0,    0,    0.02,  0.02, -0.02, 0.16,     18},
        {"direct-soft",         F::direct, 0,  0.98, 0.94, 1.04,  0.96,  0.22, 0.28, 0.04, 0.08, 0,    0.04, 0.04,  0.08,  0.02, 0.24,     24},
        {"turn-primary-tight",  F::turn,   p,  1.26, 1.3,  -0.24, -0.04, 1.5,  1.18, 0.46, 0.08, 0.3,  0.16, -0.3,  0.2,  -0.08, t,        40},
        {"turn-primary-wide",   F::turn,   p,  1.3,  1.36, -0.28, -0.1,  1.54, 1.24, 0.58, 0.12, 0.34, 0.2,  -0.34, 0.24,  0.06, 1.06 * t, 46},
        {"brake-primary-tight", F::brake,  p,  0.92, 1.42, 0.5,   -0.2,  0.7,  1.52, 0.16, 0.2,  0.1,  0.26, 0.1,   0.32, -0.04, b,        44},
        {"brake-primary-wide",  F::brake,  p,  0.98, 1.5,  0.44,  -0.26, 0.74, 1.62, 0.22, 0.26, 0.12, 0.32, 0.14,  0.38,  0.04, 1.04 * b, 50},
        {"orbit-primary-tight", F::orbit,  p,  0.9,  0.98, 0.72,  0.76,  0.3,  0.22, 0.9,  0.82, 0.16, 0.06, 0.26,  0.12, -0.06, o,        54},
        {"orbit-primary-wide",  F::orbit,  p,  0.94, 1.02, 0.68,  0.82,  0.28, 0.22, 1.02, 0.94, 0.18, 0.08, 0.3,   0.16,  0.06, 1.06 * o, 60},
        {"turn-secondary",      F::turn,   -p, 1.18, 1.26, -0.18, 0.02,  1.32, 1.08, 0.34, 0.06, 0.22, 0.14, -0.2,  0.14,  0.02, 0.92 * t, 88},
        {"brake-secondary",     F::brake,  -p, 0.9,  1.34, 0.52,  -0.16, 0.62, 1.4,  0.12, 0.18, 0.08, 0.2,  0.1,   0.28, -0.02, 0.92 * b, 96},
    }};
    // clang-format on
}

CursorVector resolvedGuide(CursorVector line, CursorVector forward, CursorVector normal,
                           double sideSign, double lineWeight, double headingWeight,
                           double normalBias) {
    return normalizedOrDefault(lineWeight * line + headingWeight * forward +
                               (normalBias * sideSign) * normal);
}

CursorMotionPath makePath(CursorPoint s, CursorPoint e, const MotionMetrics& m,
                          const MotionDescriptor& d, CursorVector sf, CursorVector ef) {
    const double dist = m.distance;
    const double sigma = d.side;
    const double arc = std::min(
        0.96 * dist, std::max(20.0, 0.1552 * dist * d.arcScale * (0.56 * m.farFactor + 0.68)));
    const double flow = dist * (clamped(d.flowShift + defaultArcFlow, 0, 1) - 0.5) * 0.18;
    const CursorVector gs = resolvedGuide(m.direction, sf, m.normal, sigma, d.startLineWeight,
                                          d.startHeadingWeight, d.startGuideNormalBias);
    const CursorVector ge = resolvedGuide(m.direction, ef, m.normal, sigma, d.endLineWeight,
                                          d.endHeadingWeight, d.endGuideNormalBias);
    const double rs = std::max(12.0, 0.2624 * dist * d.startReachScale + flow * d.startFlowWeight);
    const double re = std::max(12.0, 0.1596 * dist * d.endReachScale - flow * d.endFlowWeight);
    const CursorPoint c1 = s + rs * gs + (arc * sigma * d.startNormalScale) * m.normal;
    const CursorPoint c2 = e - re * ge + (arc * sigma * d.endNormalScale) * m.normal;

    return CursorMotionPath::singleSegment(
        s, e, c1, c2,
        arc * std::max({std::fabs(d.startNormalScale), std::fabs(d.endNormalScale), 0.12}));
}

double scoreCandidate(const CursorMotionMeasurement& measurement, const CursorMotionPath& path,
                      const MotionDescriptor& d, const MotionScoringContext& context) {
    const CursorVector ts = normalizedOrDefault(path.tangent(0.04));
    const CursorVector te = normalizedOrDefault(path.tangent(0.96));
    const double startMiss = std::fabs(signedAngle(context.startForward, ts));
    const double endMiss = std::fabs(signedAngle(te, context.endForward));
    const double excess =
        std::max(measurement.length / std::max(context.metrics.distance, 1.0) - 1, 0.0);
    double score = 120 * endMiss + 150 * startMiss + 180 * excess + d.scoreBias +
                   90 * measurement.angleChangeEnergy + 85 * measurement.maxAngleChange +
                   (d.side != 0 ? 12 : 10) * measurement.totalTurn;

    const double turnDemand = context.turnDemand();
    const double arrivalDemand = context.arrivalDemand();
    if (d.side != 0) {
        score += 90 * context.directness();
        if (d.side != context.preferredSide) {
            double turn = std::min(
                std::fabs(signedAngle(context.startForward, context.metrics.direction)) / pi, 1.0);
            score += 200 * std::max(turn, 0.45);
        }
    } else {
        score += 130 * turnDemand + 30 * arrivalDemand;
    }
    switch (d.family) {
    case Family::turn:
        score += 55 * (1 - turnDemand);
        break;
    case Family::brake:
        score += 40 * (1 - arrivalDemand);
        break;
    case Family::orbit:
        score += 70 * context.directness();
        break;
    case Family::direct:
        score += 80 * std::max(turnDemand - 0.12, 0.0);
        break;
    }
    if (!measurement.staysInBounds) {
        score += 90;
    }
    return score;
}

} // namespace

double signedAngle(CursorVector a, CursorVector b) {
    return std::atan2(a.dx * b.dy - a.dy * b.dx, a.dx * b.dx + a.dy * b.dy);
}

std::vector<CursorMotionCandidate> makeCandidates(CursorPoint start, CursorPoint end,
                                                  const std::optional<CursorRect>& bounds,
                                                  CursorVector startForward,
                                                  CursorVector endForward) {
    const MotionMetrics metrics(start, end);
    const CursorVector sf = normalizedOrDefault(startForward);
    const CursorVector ef = normalizedOrDefault(endForward);
    const int preferred = preferredTurnSide(metrics, sf, ef);
    const MotionScoringContext context{metrics, sf, ef, preferred};

    std::vector<CursorMotionCandidate> out;
    out.reserve(10);
    for (const auto& d : descriptors(metrics, preferred)) {
        CursorMotionCandidate c;
        c.identifier = std::string(d.id);
        c.kind = d.kind();
        c.side = d.side;
        c.path = makePath(start, end, metrics, d, sf, ef);
        c.measurement = c.path.measure(bounds, 0.01, 24);
        c.score = scoreCandidate(c.measurement, c.path, d, context);
        out.push_back(std::move(c));
    }
    return out;
}

std::optional<CursorMotionCandidate>
chooseBestCandidate(const std::vector<CursorMotionCandidate>& candidates) {
    return OfficialCursorMotionModel::chooseBestCandidate(candidates);
}

double calibratedTravelDuration(double distance, const CursorMotionMeasurement& measurement) {
    return OfficialCursorMotionModel::calibratedTravelDuration(distance, measurement);
}

} // namespace kinesto::HeadingDrivenCursorMotionModel
