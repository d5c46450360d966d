#pragma once
// The paths the agent cursor travels: chains of cubic Bézier segments, their sampling and a
// measurement of length and bending, the scored candidate record, the rule that picks the
// best candidate, and the reference motion model that builds twenty candidates from a
// fixed guide direction. Pure computation; nothing is kept between calls.

#include "KinestoKit/cursor/CursorGeometry.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinesto {

// One cubic piece; it starts where the previous one ended (or at the path's start).
struct CursorMotionSegment {
    CursorPoint end;
    CursorPoint control1;
    CursorPoint control2;
    friend bool operator==(const CursorMotionSegment&, const CursorMotionSegment&) = default;
};

struct CursorMotionMeasurement {
    double length = 0;
    double angleChangeEnergy = 0;
    double maxAngleChange = 0;
    double totalTurn = 0;
    bool staysInBounds = true;
    friend bool operator==(const CursorMotionMeasurement&,
                           const CursorMotionMeasurement&) = default;
};

struct CursorMotionSample {
    CursorPoint point;
    CursorVector tangent;
};

struct CursorMotionPath {
    CursorPoint start;
    CursorPoint end;
    // How the path was built; sampling never reads them.
    std::optional<CursorPoint> startControl;
    std::optional<CursorPoint> arc;
    std::optional<CursorPoint> arcIn;
    std::optional<CursorPoint> arcOut;
    std::optional<CursorPoint> endControl;
    std::vector<CursorMotionSegment> segments;
    double curveScale = 0;

    // A one-segment, gently curved path. The curve bends to the side `curveDirection` gives
    // (a sign used as it is), or by the travel's horizontal sense when absent; a
    // `curveScale` of 0 or less gives a straight path.
    static CursorMotionPath curved(CursorPoint start, CursorPoint end,
                                   std::optional<double> curveDirection, double curveScale);
    // One cubic segment with the given controls, recorded as the start and end controls.
    static CursorMotionPath singleSegment(CursorPoint start, CursorPoint end, CursorPoint control1,
                                          CursorPoint control2, double curveScale);

    // The point and unit tangent at path parameter t; segments share [0, 1] equally.
    CursorMotionSample sample(double t) const;
    CursorPoint point(double t) const { return sample(t).point; }
    CursorVector tangent(double t) const { return sample(t).tangent; }
    // The points at i/N for i = 1 … N (the start left out, the end included).
    std::vector<CursorPoint> sampledConstraintPoints(int samplesPerSegment) const;
    CursorMotionMeasurement measure(const std::optional<CursorRect>& bounds, double minStepDistance,
                                    int samplesPerSegment) const;

    friend bool operator==(const CursorMotionPath&, const CursorMotionPath&) = default;
};

enum class CursorMotionKind { base, arched };

std::string_view toString(CursorMotionKind kind);
std::optional<CursorMotionKind> cursorMotionKind(std::string_view text);

struct CursorMotionCandidate {
    std::string identifier;
    CursorMotionKind kind = CursorMotionKind::base;
    int side = 0;
    std::optional<double> tableAScale;
    std::optional<double> tableBScale;
    CursorMotionPath path;
    CursorMotionMeasurement measurement;
    double score = 0; // lower is better
    friend bool operator==(const CursorMotionCandidate&, const CursorMotionCandidate&) = default;
};

namespace OfficialCursorMotionModel {

inline constexpr double minimumStepDistance = 0.01;
inline constexpr CursorVector guideVectorInLocalBasis{-0.6946583704589973, 0.7193398003386512};
inline constexpr double normalizationEpsilon = 0.001;
inline constexpr double sideBiasScale = 0.65;
inline constexpr double primaryDistanceScale = 0.41960295031576633;
inline constexpr double directSpanScale = 0.9;
inline constexpr double secondaryDistanceScale = 0.2765523188064277;
inline constexpr double arcDistanceScale = 0.5783555327868779;
inline constexpr double candidateArcMin = 38;
inline constexpr double candidateArcMax = 440;
inline constexpr double scoreExcessLengthWeight = 320;
inline constexpr double scoreAngleEnergyWeight = 140;
inline constexpr double scoreMaxAngleWeight = 180;
inline constexpr double scoreTotalTurnWeight = 18;
inline constexpr double scoreOutOfBoundsPenalty = 45;
inline constexpr double tableA[] = {0.55, 0.8, 1.05};
inline constexpr double tableB[] = {0.65, 1.0, 1.35};

// Twenty scored candidates: two base paths along the guide, then eighteen arched ones.
std::vector<CursorMotionCandidate> makeCandidates(CursorPoint start, CursorPoint end,
                                                  const std::optional<CursorRect>& bounds);
// In-bounds candidates first (all of them when none stays in bounds), lowest score, ties
// to the identifier that sorts first; none for an empty list.
std::optional<CursorMotionCandidate>
chooseBestCandidate(const std::vector<CursorMotionCandidate>& candidates);
// The index of that candidate, for callers that keep their own list.
std::optional<std::size_t> bestCandidateIndex(const std::vector<CursorMotionCandidate>& candidates);
// The travel time of every move, whatever its length: the progress spring's close-enough
// time (about 1.429 s).
double closeEnoughTime();
double calibratedTravelDuration(double distance, const CursorMotionMeasurement& measurement);

} // namespace OfficialCursorMotionModel

} // namespace kinesto
