#pragma once
// The product's marks as outlines: the face (a thick ring under two round eyes, which can fold
// into its asleep pose), the lock (the face turning into a padlock) and the morning brief's sun
// (the face's ring with ten dots around it, which rise pair by pair). All three are drawn in
// one design space, 456 units wide and 572 tall with y growing downwards, and fitted to a line
// of the semibold fixed-width face so that a mark stands on the baseline of text beside it.
// They have no colours of their own: the views fill them with the text colour around them.
//
// ProductMark is the Qt Quick item that fills one of these outlines; the views in QML
// (TorvaneFace, TorvaneLock, MorningBriefMark) drive its pose and time.

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QTransform>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace torvane::messages {

// The fit of the design space to a font size.
struct FaceGeometry {
    static constexpr double eyeSize = 89;
    static constexpr double ringX = 0, ringY = 116, ringSide = 456;
    static constexpr double ringWeight = 71.5;
    static constexpr double eyeXs[2] = {129.5, 326.5};
    static constexpr double designHeight = 572;

    QSizeF size;
    // From the frame's top down to the text baseline (the font's ascent).
    double baseline = 0;
    // Points per design unit.
    double scale = 0;
    // Where the design box's top edge lies below the frame's top.
    double top = 0;

    // Fitted to the semibold fixed-width face at `pointSize`.
    static FaceGeometry forPointSize(double pointSize);
    // Fitted to explicit font metrics (the ascent and the descent below the baseline, both
    // positive), which the tests use to stay off the machine's fonts.
    static FaceGeometry forMetrics(double pointSize, double ascent, double descent);
    // The font whose line the marks stand on.
    static QFont font(double pointSize);
    QTransform fromDesign() const;
};

// The face's outline for a pose (0 awake, 1 asleep, between them the morph) and a part (none:
// all; 0 the left eye, 1 the right eye, 2 the ring), in points.
QPainterPath faceOutline(const FaceGeometry& geometry, double fold, std::optional<int> part = {});

// The lock's outline `time` seconds into its change: the face until 0.45 s, legs growing from the
// eyes until 0.8 s, the arch closing from 0.7 s to 1.05 s, then the padlock.
QPainterPath lockOutline(const FaceGeometry& geometry, double time);
inline constexpr double lockDuration = 1.1;
// The finished lock's height in design units, shackle included.
inline constexpr double lockedHeight = 572 + 89.75;
// The point size whose face geometry makes a lock `capHeight` tall.
double lockPointSize(double capHeight);

// The sun's ten dots `elapsed` seconds into a rise (none: at rest), in design units.
struct BriefDot {
    QPointF centre;
    double diameter = 0;
    double opacity = 1;
};
inline constexpr double briefRiseDuration = 0.62;
inline constexpr double briefDotRise = 0.5;
inline constexpr double briefPairDelay = 0.04;
std::vector<BriefDot> briefDots(std::optional<double> elapsed);
// The transform that fits the sun, dots at rest included, centred into a canvas.
QTransform briefFit(const QSizeF& canvas);

// Whether and how long a hop that is being stopped still runs: the ring lands 0.6 s into each
// one-second cycle, so a stop waits for the cycle's landing.
double hopLandingWait(double secondsSinceStart);
// How far a face part has risen (0 to 1 of its rise) at a phase of the one-second hop cycle, for
// a part that begins its hop `begin` seconds into the cycle: up in 0.15 s, down again in 0.15 s.
double hopRise(double phase, double begin);

class ProductMark : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    // The face's and lock's font size; the sun fills the item.
    Q_PROPERTY(qreal pointSize READ pointSize WRITE setPointSize NOTIFY changed)
    Q_PROPERTY(qreal fold READ fold WRITE setFold NOTIFY changed)
    // The face part drawn alone, or -1 for the whole face.
    Q_PROPERTY(int part READ part WRITE setPart NOTIFY changed)
    // Seconds into the lock's change or the sun's rise; negative for the sun at rest.
    Q_PROPERTY(qreal time READ time WRITE setTime NOTIFY changed)
    Q_PROPERTY(qreal markBaseline READ markBaseline NOTIFY changed)
    Q_PROPERTY(qreal markWidth READ markWidth NOTIFY changed)
    Q_PROPERTY(qreal markHeight READ markHeight NOTIFY changed)
    // Points per design unit (the rise of a hop is given in design units).
    Q_PROPERTY(qreal designScale READ designScale NOTIFY changed)

public:
    enum class Kind { Face, Lock, Brief };
    Q_ENUM(Kind)

    explicit ProductMark(QQuickItem* parent = nullptr);

    Kind kind() const { return kind_; }
    void setKind(Kind kind);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal pointSize() const { return pointSize_; }
    void setPointSize(qreal size);
    qreal fold() const { return fold_; }
    void setFold(qreal fold);
    int part() const { return part_; }
    void setPart(int part);
    qreal time() const { return time_; }
    void setTime(qreal time);
    qreal markBaseline() const { return geometry_.baseline; }
    qreal markWidth() const { return geometry_.size.width(); }
    qreal markHeight() const { return geometry_.size.height(); }
    qreal designScale() const { return geometry_.scale; }

    QPainterPath outline() const;
    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    void refit();

    Kind kind_ = Kind::Face;
    QColor color_ = Qt::black;
    qreal pointSize_ = 90;
    qreal fold_ = 0;
    int part_ = -1;
    qreal time_ = -1;
    FaceGeometry geometry_;
};

} // namespace torvane::messages
