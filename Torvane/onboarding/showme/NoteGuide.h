#pragma once
// The looping hint over the pretend document's comment while it waits to be selected: a drawn
// I-beam sweeps across the question while a highlight grows behind it, the hand-off button pops
// up after the question's end, a drawn arrow moves onto it and clicks, a ring pulses, and all of
// it fades; after a rest the loop starts again. Each frame is a pure function of the time since
// the question became selectable; the view draws the lower layer (the highlight) under the
// document's text and the upper layer (button, ring, pointer) over everything. GUI thread only.

#include <QObject>
#include <QPointF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace torvane::onboarding::showme {

struct NoteGuideFrame {
    enum class Pointer { none, iBeam, arrow };
    // Nothing at all is drawn (before the delay).
    bool empty = true;
    // Lower layer: the highlight's rectangle (19 tall) and opacity.
    double highlightX = 0;
    double highlightY = 0;
    double highlightWidth = 0;
    double highlightOpacity = 0;
    // Upper layer: the demonstration button, its centre, scale and opacity.
    bool button = false;
    QPointF buttonCentre;
    double buttonScale = 0;
    double buttonOpacity = 0;
    // The click ring.
    bool ring = false;
    QPointF ringCentre;
    double ringDiameter = 0;
    double ringOpacity = 0;
    // The pointer, with its hot spot at `pointerAt`.
    Pointer pointer = Pointer::none;
    QPointF pointerAt;
    bool pressed = false;
    double pointerOpacity = 0;
};

namespace noteguide {
inline constexpr double delay = 0.6;
inline constexpr double cycle = 4.6;
double ease(double x);
double overshoot(double x);
// The frame `t` seconds after the question became selectable, for the question's top and the
// x of each of its character boundaries (the whole question runs from the first to the last).
NoteGuideFrame frame(double t, double top, const std::vector<double>& stops);
} // namespace noteguide

// The frame for QML: set `t`, `top` and `stops`; every output tells `changed`.
class NoteGuide : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double t READ t WRITE setT NOTIFY inputChanged)
    Q_PROPERTY(double top READ top WRITE setTop NOTIFY inputChanged)
    Q_PROPERTY(QVariantList stops READ stops WRITE setStops NOTIFY inputChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(double highlightX READ highlightX NOTIFY changed)
    Q_PROPERTY(double highlightY READ highlightY NOTIFY changed)
    Q_PROPERTY(double highlightWidth READ highlightWidth NOTIFY changed)
    Q_PROPERTY(double highlightOpacity READ highlightOpacity NOTIFY changed)
    Q_PROPERTY(bool button READ button NOTIFY changed)
    Q_PROPERTY(QPointF buttonCentre READ buttonCentre NOTIFY changed)
    Q_PROPERTY(double buttonScale READ buttonScale NOTIFY changed)
    Q_PROPERTY(double buttonOpacity READ buttonOpacity NOTIFY changed)
    Q_PROPERTY(bool ring READ ring NOTIFY changed)
    Q_PROPERTY(QPointF ringCentre READ ringCentre NOTIFY changed)
    Q_PROPERTY(double ringDiameter READ ringDiameter NOTIFY changed)
    Q_PROPERTY(double ringOpacity READ ringOpacity NOTIFY changed)
    // "none", "iBeam" or "arrow".
    Q_PROPERTY(QString pointer READ pointer NOTIFY changed)
    Q_PROPERTY(QPointF pointerAt READ pointerAt NOTIFY changed)
    Q_PROPERTY(bool pressed READ pressed NOTIFY changed)
    Q_PROPERTY(double pointerOpacity READ pointerOpacity NOTIFY changed)

public:
    using QObject::QObject;
    double t() const { return t_; }
    void setT(double t);
    double top() const { return top_; }
    void setTop(double top);
    QVariantList stops() const;
    void setStops(const QVariantList& stops);
    const NoteGuideFrame& frame() const { return frame_; }

    bool empty() const { return frame_.empty; }
    double highlightX() const { return frame_.highlightX; }
    double highlightY() const { return frame_.highlightY; }
    double highlightWidth() const { return frame_.highlightWidth; }
    double highlightOpacity() const { return frame_.highlightOpacity; }
    bool button() const { return frame_.button; }
    QPointF buttonCentre() const { return frame_.buttonCentre; }
    double buttonScale() const { return frame_.buttonScale; }
    double buttonOpacity() const { return frame_.buttonOpacity; }
    bool ring() const { return frame_.ring; }
    QPointF ringCentre() const { return frame_.ringCentre; }
    double ringDiameter() const { return frame_.ringDiameter; }
    double ringOpacity() const { return frame_.ringOpacity; }
    QString pointer() const;
    QPointF pointerAt() const { return frame_.pointerAt; }
    bool pressed() const { return frame_.pressed; }
    double pointerOpacity() const { return frame_.pointerOpacity; }

signals:
    void inputChanged();
    void changed();

private:
    void update();

    double t_ = 0;
    double top_ = 0;
    std::vector<double> stops_;
    NoteGuideFrame frame_;
};

} // namespace torvane::onboarding::showme
