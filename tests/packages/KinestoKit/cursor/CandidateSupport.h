#pragma once
// Candidates made by hand, for the rules that order and pick them.

#include "KinestoKit/cursor/CursorMotionPath.h"

#include <string>

namespace kinesto::testing {

inline CursorMotionCandidate candidate(std::string identifier, double score, bool inBounds) {
    CursorMotionCandidate c;
    c.identifier = std::move(identifier);
    c.score = score;
    c.measurement.staysInBounds = inBounds;
    return c;
}

} // namespace kinesto::testing
