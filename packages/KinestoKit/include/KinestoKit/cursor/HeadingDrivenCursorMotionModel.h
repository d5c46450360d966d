#pragma once
// The motion model the software cursor plans its moves with. Besides the two ends it takes
// the heading the cursor sets off with and the heading it should arrive with, builds ten
// one-segment paths from a fixed table of shapes in four families ("direct", "turn",
// "brake", "orbit"), and scores how well each honours the two headings. Keeps no state.

#include "KinestoKit/cursor/CursorMotionPath.h"

#include <optional>
#include <vector>

namespace kinesto::HeadingDrivenCursorMotionModel {

// Ten candidates in the table's order; `startForward` and `endForward` may have any
// length (a zero vector counts as no heading).
std::vector<CursorMotionCandidate> makeCandidates(CursorPoint start, CursorPoint end,
                                                  const std::optional<CursorRect>& bounds,
                                                  CursorVector startForward,
                                                  CursorVector endForward);
std::optional<CursorMotionCandidate>
chooseBestCandidate(const std::vector<CursorMotionCandidate>& candidates);
double calibratedTravelDuration(double distance, const CursorMotionMeasurement& measurement);

// atan2 of the cross and dot products: the turn from a to b, in [−π, π].
double signedAngle(CursorVector from, CursorVector to);

} // namespace kinesto::HeadingDrivenCursorMotionModel
