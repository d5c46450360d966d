#include "Torvane/onboarding/showme/NoteGuide.h"

#include <algorithm>
#include <cmath>

namespace torvane::onboarding::showme {

namespace noteguide {

double ease(double x) {
    if (std::isnan(x) || x < 0) {
        return 0;
    }
    if (x >= 1) {
        return 1;
    }
    if (x < 0.5) {
        return 2 * x * x;
    }
    return 1 - (2 - 2 * x) * (2 - 2 * x) / 2;
}

double overshoot(double x) {
    const double y = x - 1;
    return 1 + 2.70158 * y * y * y + 1.70158 * y * y;
}

NoteGuideFrame frame(double t, double top, const std::vector<double>& stops) {
    NoteGuideFrame f;
    if (!(t >= delay) || stops.size() < 2) {
        return f;
    }
    f.empty = false;
    const double p = std::fmod(t - delay, cycle);
    const double start = stops.front();
    const double end = stops.back();
    const double line = top + 9.5;
    const double sweep = ease((p - 0.5) / 1.1);
    const double fade = p < 3.3 ? 1 : std::max(0.0, 1 - (p - 3.3) / 0.4);

    f.highlightX = start;
    f.highlightY = top;
    f.highlightWidth = (end - start) * sweep;
    f.highlightOpacity = fade;

    if (p >= 1.6) {
        const double k = std::min((p - 1.6) * 4, 1.0);
        f.button = true;
        f.buttonCentre = {end + 24, line - 12};
        f.buttonScale = 0.6 + 0.4 * overshoot(k);
        f.buttonOpacity = k * fade;
    }
    if (p >= 2.8 && p < 3.3) {
        const double q = p - 2.8;
        f.ring = true;
        f.ringCentre = {end + 24, line};
        f.ringDiameter = 28 + 44 * q;
        f.ringOpacity = (1 - 2 * q) * 0.9;
    }
    if (p < 1.9) {
        f.pointer = NoteGuideFrame::Pointer::iBeam;
        f.pointerAt = {start + (end - start) * sweep, line};
        f.pointerOpacity = std::min(p / 0.3, 1.0);
    } else if (p < 3.7) {
        f.pointer = NoteGuideFrame::Pointer::arrow;
        f.pointerAt = {end + 24 * ease((p - 2) / 0.7), line};
        f.pressed = p >= 2.7 && p < 2.95;
        f.pointerOpacity = fade;
    }
    return f;
}

} // namespace noteguide

void NoteGuide::setT(double t) {
    if (t == t_) {
        return;
    }
    t_ = t;
    emit inputChanged();
    update();
}

void NoteGuide::setTop(double top) {
    if (top == top_) {
        return;
    }
    top_ = top;
    emit inputChanged();
    update();
}

QVariantList NoteGuide::stops() const {
    QVariantList out;
    for (const double s : stops_) {
        out.push_back(s);
    }
    return out;
}

void NoteGuide::setStops(const QVariantList& stops) {
    std::vector<double> next;
    next.reserve(std::size_t(stops.size()));
    for (const auto& s : stops) {
        next.push_back(s.toDouble());
    }
    if (next == stops_) {
        return;
    }
    stops_ = std::move(next);
    emit inputChanged();
    update();
}

QString NoteGuide::pointer() const {
    switch (frame_.pointer) {
    case NoteGuideFrame::Pointer::iBeam:
        return QStringLiteral("iBeam");
    case NoteGuideFrame::Pointer::arrow:
        return QStringLiteral("arrow");
    case NoteGuideFrame::Pointer::none:
        break;
    }
    return QStringLiteral("none");
}

void NoteGuide::update() {
    frame_ = noteguide::frame(t_, top_, stops_);
    emit changed();
}

} // namespace torvane::onboarding::showme

#include "moc_NoteGuide.cpp" // NOLINT(bugprone-suspicious-include)
