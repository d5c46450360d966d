#include "Torvane/onboarding/demos/DemoMotion.h"

namespace torvane::onboarding::demos {

QVariantList DemoMotion::bezier() const {
    return {x1_, y1_, x2_, y2_, 1.0, 1.0};
}

} // namespace torvane::onboarding::demos

#include "moc_DemoMotion.cpp" // NOLINT(bugprone-suspicious-include)
