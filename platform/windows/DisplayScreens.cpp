#include "platform/windows/DisplayScreens.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace torvane::platform::windows {

DisplayScreens::~DisplayScreens() = default;

std::optional<DisplayScreen> DisplayScreens::screenNumbered(std::uint32_t displayNumber) const {
    const auto all = screens();
    const auto it = std::find_if(all.begin(), all.end(), [&](const DisplayScreen& s) {
        return s.displayNumber == displayNumber;
    });
    if (it == all.end()) {
        return std::nullopt;
    }
    return *it;
}

SimulatedDisplayScreens::SimulatedDisplayScreens(std::vector<DisplayScreen> screens,
                                                 std::optional<std::size_t> mainIndex,
                                                 QObject* parent)
    : DisplayScreens(parent)
    , screens_(std::move(screens))
    , main_(mainIndex) {}

std::optional<DisplayScreen> SimulatedDisplayScreens::mainScreen() const {
    if (screens_.empty()) {
        return std::nullopt;
    }
    if (main_ && *main_ < screens_.size()) {
        return screens_[*main_];
    }
    return screens_.front();
}

void SimulatedDisplayScreens::setScreens(std::vector<DisplayScreen> screens,
                                         std::optional<std::size_t> mainIndex) {
    const auto before = mainScreen();
    const bool sameList = screens == screens_;
    screens_ = std::move(screens);
    main_ = mainIndex;
    if (!sameList || before != mainScreen()) {
        emit screensChanged();
    }
}

void SimulatedDisplayScreens::setVisibleFrame(std::uint32_t displayNumber, ax::Rect visibleFrame) {
    bool changed = false;
    for (auto& screen : screens_) {
        if (screen.displayNumber == displayNumber && screen.visibleFrame != visibleFrame) {
            screen.visibleFrame = visibleFrame;
            changed = true;
        }
    }
    if (changed) {
        emit screensChanged();
    }
}

namespace {

double distance(const QRectF& r, QPointF p) {
    const double dx = std::max({r.left() - p.x(), 0.0, p.x() - r.right()});
    const double dy = std::max({r.top() - p.y(), 0.0, p.y() - r.bottom()});
    return std::hypot(dx, dy);
}

QRectF pixelFrame(const ScreenScale& s) {
    return QRectF(QPointF(s.frame.topLeft()), QSizeF(s.frame.size()) * s.ratio);
}

// The screen that holds `p`, else the nearest; `inPixels` says which of the two frames to use.
const ScreenScale* screenOf(QPointF p, const std::vector<ScreenScale>& screens, bool inPixels) {
    const ScreenScale* best = nullptr;
    double nearest = 0;
    for (const auto& s : screens) {
        const QRectF frame = inPixels ? pixelFrame(s) : QRectF(s.frame);
        // Half open, as pixels are: a screen's right edge is the next screen's left one.
        if (p.x() >= frame.left() && p.x() < frame.right() && p.y() >= frame.top() &&
            p.y() < frame.bottom()) {
            return &s;
        }
        const double d = distance(frame, p);
        if (!best || d < nearest) {
            best = &s;
            nearest = d;
        }
    }
    return best;
}

double ratioOf(const ScreenScale& s) {
    return s.ratio > 0 ? s.ratio : 1.0;
}

QPointF toPoints(QPointF pixels, const ScreenScale& s) {
    const QPointF origin(s.frame.topLeft());
    return origin + (pixels - origin) / ratioOf(s);
}

QPointF toPixels(QPointF points, const ScreenScale& s) {
    const QPointF origin(s.frame.topLeft());
    return origin + (points - origin) * ratioOf(s);
}

} // namespace

QPointF pointsFromPixels(QPointF pixels, const std::vector<ScreenScale>& screens) {
    const auto* s = screenOf(pixels, screens, true);
    return s ? toPoints(pixels, *s) : pixels;
}

QPointF pixelsFromPoints(QPointF points, const std::vector<ScreenScale>& screens) {
    const auto* s = screenOf(points, screens, false);
    return s ? toPixels(points, *s) : points;
}

QRectF pointsFromPixels(const QRectF& pixels, const std::vector<ScreenScale>& screens) {
    const auto* s = screenOf(pixels.center(), screens, true);
    return s ? QRectF(toPoints(pixels.topLeft(), *s), toPoints(pixels.bottomRight(), *s)) : pixels;
}

QRectF pixelsFromPoints(const QRectF& points, const std::vector<ScreenScale>& screens) {
    const auto* s = screenOf(points.center(), screens, false);
    return s ? QRectF(toPixels(points.topLeft(), *s), toPixels(points.bottomRight(), *s)) : points;
}

std::vector<ScreenScale> applicationScreenScales() {
    std::vector<ScreenScale> out;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return out;
    }
    for (auto* s : QGuiApplication::screens()) {
        out.push_back({s->geometry(), s->devicePixelRatio()});
    }
    return out;
}

QPointF pointsFromPixels(QPointF pixels) {
    return pointsFromPixels(pixels, applicationScreenScales());
}

QRectF pointsFromPixels(const QRectF& pixels) {
    return pointsFromPixels(pixels, applicationScreenScales());
}

QPointF pixelsFromPoints(QPointF points) {
    return pixelsFromPoints(points, applicationScreenScales());
}

QRectF pixelsFromPoints(const QRectF& points) {
    return pixelsFromPoints(points, applicationScreenScales());
}

} // namespace torvane::platform::windows
