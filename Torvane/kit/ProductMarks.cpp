#include "Torvane/kit/ProductMarks.h"

#include "Torvane/kit/Theme.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>

namespace torvane::messages {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double ringCentreX = 228;
constexpr double ringCentreY = 344;
// The sun's dots run on the circle through the right eye's centre.
const double briefOrbit = std::hypot(326.5 - ringCentreX, 44.5 - ringCentreY);
constexpr double briefBandMiddle = (456 - 71.5) / 2;
constexpr double briefDotDiameter = 71.2;

QRectF ringRect(double drop = 0) {
    return {FaceGeometry::ringX, FaceGeometry::ringY + drop, FaceGeometry::ringSide,
            FaceGeometry::ringSide - drop};
}

double inset(double v) {
    return v + FaceGeometry::ringWeight;
}

void addRing(QPainterPath& path, const QRectF& outer) {
    path.addEllipse(outer);
    path.addEllipse(outer.adjusted(FaceGeometry::ringWeight, FaceGeometry::ringWeight,
                                   -FaceGeometry::ringWeight, -FaceGeometry::ringWeight));
}

double smoothstep(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

} // namespace

QFont FaceGeometry::font(double pointSize) {
    return Theme::shared().monospaceFont(std::max(1, qRound(pointSize)), QFont::DemiBold);
}

FaceGeometry FaceGeometry::forPointSize(double pointSize) {
    // The view's sizes are pixels; the metrics are read once at a large size and scaled, so that
    // fractional sizes fit as exactly as whole ones.
    static const QFontMetricsF metrics(font(1000));
    static const double ascent = metrics.ascent() / 1000;
    static const double descent = metrics.descent() / 1000;
    return forMetrics(pointSize, ascent * pointSize, descent * pointSize);
}

FaceGeometry FaceGeometry::forMetrics(double pointSize, double ascent, double descent) {
    FaceGeometry g;
    g.scale = pointSize * 0.785 / designHeight;
    g.size = QSizeF(ringSide * g.scale, ascent + descent);
    g.baseline = ascent;
    g.top = ascent - designHeight * g.scale;
    return g;
}

QTransform FaceGeometry::fromDesign() const {
    return QTransform(scale, 0, 0, scale, 0, top);
}

QPainterPath faceOutline(const FaceGeometry& geometry, double fold, std::optional<int> part) {
    const double drop = fold * FaceGeometry::ringSide / 3;
    const double eyeHeight = FaceGeometry::eyeSize - 53 * fold;
    const double eyeTop = drop + (FaceGeometry::eyeSize - eyeHeight);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (int eye = 0; eye < 2; ++eye) {
        if (!part || *part == eye) {
            path.addRoundedRect(QRectF(FaceGeometry::eyeXs[eye] - FaceGeometry::eyeSize / 2, eyeTop,
                                       FaceGeometry::eyeSize, eyeHeight),
                                eyeHeight / 2, eyeHeight / 2);
        }
    }
    if (!part || *part == 2) {
        addRing(path, ringRect(drop));
    }
    return geometry.fromDesign().map(path);
}

double lockPointSize(double capHeight) {
    return capHeight / (lockedHeight * 0.785 / FaceGeometry::designHeight);
}

QPainterPath lockOutline(const FaceGeometry& geometry, double time) {
    const double rise = smoothstep((time - 0.45) / 0.35);
    const double arch = smoothstep((time - 0.7) / 0.35);
    const double width = 89 - 17.5 * rise;
    const double legBottom = 44.5 + 122.5 * rise;

    QPainterPath outer;
    outer.addEllipse(ringRect());
    QPainterPath inner;
    const QRectF r = ringRect();
    inner.addEllipse(QRectF(inset(r.x()), inset(r.y()), r.width() - 2 * FaceGeometry::ringWeight,
                            r.height() - 2 * FaceGeometry::ringWeight));
    const QPainterPath body = outer.subtracted(inner);

    // Angles run from +x towards +y (clockwise on screen); QPainterPath's arcs run the other
    // way, so their signs flip.
    const double radius = 98.5;
    const QRectF archBox(ringCentreX - radius, 44.5 - radius, 2 * radius, 2 * radius);
    const double sweep = arch * 90;
    QPainterPath shackle;
    shackle.moveTo(129.5, legBottom);
    shackle.lineTo(129.5, 44.5);
    shackle.arcTo(archBox, 180, -sweep);
    shackle.moveTo(326.5, legBottom);
    shackle.lineTo(326.5, 44.5);
    shackle.arcTo(archBox, 0, sweep);

    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setMiterLimit(10);
    QPainterPath dots;
    for (double x : FaceGeometry::eyeXs) {
        dots.addEllipse(QPointF(x, 44.5), width / 2, width / 2);
    }
    const QPainterPath result = body.united(stroker.createStroke(shackle).united(dots));
    return geometry.fromDesign().map(result);
}

std::vector<BriefDot> briefDots(std::optional<double> elapsed) {
    std::vector<BriefDot> dots;
    for (int i = 0; i < 10; ++i) {
        const int k = std::min(i, 9 - i);
        double m = 1;
        if (elapsed && k != 0) {
            const double x =
                std::clamp((*elapsed - (k - 1) * briefPairDelay) / briefDotRise, 0.0, 1.0);
            m = 1 - std::pow(1 - x, 3);
        }
        const double theta = (i + 0.5) * pi / 5;
        const double rho = briefBandMiddle + (briefOrbit - briefBandMiddle) * m;
        dots.push_back(
            {QPointF(ringCentreX + std::sin(theta) * rho, ringCentreY - std::cos(theta) * rho),
             (0.5 * m + 0.5) * briefDotDiameter, m});
    }
    return dots;
}

QTransform briefFit(const QSizeF& canvas) {
    const double s =
        std::min(canvas.width(), canvas.height()) / (2 * (briefOrbit + briefDotDiameter / 2));
    QTransform t;
    t.translate(canvas.width() / 2, canvas.height() / 2);
    t.scale(s, s);
    t.translate(-ringCentreX, -ringCentreY);
    return t;
}

double hopLandingWait(double secondsSinceStart) {
    const double phase = std::fmod(std::max(0.0, secondsSinceStart), 1.0);
    return phase < 0.6 ? 0.6 - phase : 0;
}

double hopRise(double phase, double begin) {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.61, 1), QPointF(0.88, 1), QPointF(1, 1));
        return c;
    }();
    const double local = std::fmod(phase, 1.0) - begin;
    if (local <= 0 || local >= 0.3) {
        return 0;
    }
    // The way down plays the way up backwards.
    return curve.valueForProgress(local < 0.15 ? local / 0.15 : (0.3 - local) / 0.15);
}

ProductMark::ProductMark(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    refit();
}

void ProductMark::refit() {
    const double size = kind_ == Kind::Lock ? lockPointSize(pointSize_) : pointSize_;
    geometry_ = FaceGeometry::forPointSize(size);
    if (kind_ != Kind::Brief) {
        setImplicitSize(geometry_.size.width(), geometry_.size.height());
    } else {
        setImplicitSize(pointSize_, pointSize_);
    }
}

#define TORVANE_MARK_SETTER(name, member, type, refits)                                            \
    void ProductMark::name(type value) {                                                           \
        if (member == value)                                                                       \
            return;                                                                                \
        member = value;                                                                            \
        if (refits)                                                                                \
            refit();                                                                               \
        update();                                                                                  \
        emit changed();                                                                            \
    }
TORVANE_MARK_SETTER(setKind, kind_, Kind, true)
TORVANE_MARK_SETTER(setColor, color_, const QColor&, false)
TORVANE_MARK_SETTER(setPointSize, pointSize_, qreal, true)
TORVANE_MARK_SETTER(setFold, fold_, qreal, false)
TORVANE_MARK_SETTER(setPart, part_, int, false)
TORVANE_MARK_SETTER(setTime, time_, qreal, false)
#undef TORVANE_MARK_SETTER

QPainterPath ProductMark::outline() const {
    switch (kind_) {
    case Kind::Face:
        return faceOutline(geometry_, fold_, part_ < 0 ? std::nullopt : std::optional(part_));
    case Kind::Lock:
        return lockOutline(geometry_, time_ < 0 ? 0 : time_);
    case Kind::Brief:
        break;
    }
    return {};
}

void ProductMark::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color_);
    if (kind_ != Kind::Brief) {
        // The outline keeps its own place: the item is sized to the geometry's frame.
        painter->drawPath(outline());
        return;
    }
    painter->setTransform(briefFit(size()), true);
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    addRing(ring, ringRect());
    painter->drawPath(ring);
    for (const auto& dot : briefDots(time_ < 0 ? std::nullopt : std::optional<double>(time_))) {
        painter->setOpacity(dot.opacity);
        painter->drawEllipse(dot.centre, dot.diameter / 2, dot.diameter / 2);
    }
}

} // namespace torvane::messages

#include "moc_ProductMarks.cpp" // NOLINT(bugprone-suspicious-include)
