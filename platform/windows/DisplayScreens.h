#pragma once
// The displays the app's panels are placed on: per screen its frame, its visible frame (the
// frame minus the panels and docks that reserve room, from EWMH's work area), and the two names
// by which a placement finds the screen again: a display number, unique among the screens
// connected now, and an identifier that stays the same across sessions for the same monitor.
// Geometry is in global screen points with a top-left origin.
//
// On X11 each screen is one RandR 1.5 monitor. Its display number is its first output's id, or
// the monitor's name atom when it has no output; its identifier is a UUID made from that
// output's EDID, or the monitor's name. Monitors that `xrandr --setmonitor` cuts out of one
// output thus stay apart in both.
//
// GUI thread only. `screensChanged` is emitted after the list, a frame or a visible frame has
// changed; a change that leaves the list as it was is not reported.

#include "platform/accessibility/AXValue.h"

#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torvane::platform::windows {

struct DisplayScreen {
    ax::Rect frame;
    ax::Rect visibleFrame;
    std::uint32_t displayNumber = 0;
    std::string identifier;
    // The monitor's name as the display server gives it ("DP-1", or the name given to
    // `xrandr --setmonitor`).
    std::string name;
    friend bool operator==(const DisplayScreen&, const DisplayScreen&) = default;
};

class DisplayScreens : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~DisplayScreens() override;

    // In the display server's order.
    virtual std::vector<DisplayScreen> screens() const = 0;
    // The primary screen; none when there is no screen at all.
    virtual std::optional<DisplayScreen> mainScreen() const = 0;

    // The first screen with that display number; none when no screen has it.
    std::optional<DisplayScreen> screenNumbered(std::uint32_t displayNumber) const;

signals:
    void screensChanged();
};

// Scripted screens for tests and for the app without a display server: the list is what the
// script last set, and every change that alters it is reported.
class SimulatedDisplayScreens final : public DisplayScreens {
    Q_OBJECT

public:
    explicit SimulatedDisplayScreens(std::vector<DisplayScreen> screens = {},
                                     std::optional<std::size_t> mainIndex = 0,
                                     QObject* parent = nullptr);

    std::vector<DisplayScreen> screens() const override { return screens_; }
    std::optional<DisplayScreen> mainScreen() const override;

    // The main screen is the one at `mainIndex`; none (or an index past the end) leaves the
    // first screen main, as a display server does when no primary is set.
    void setScreens(std::vector<DisplayScreen> screens, std::optional<std::size_t> mainIndex = 0);
    // Changes one screen's visible frame, as a panel appearing or leaving does; an unknown
    // display number changes nothing.
    void setVisibleFrame(std::uint32_t displayNumber, ax::Rect visibleFrame);

private:
    std::vector<DisplayScreen> screens_;
    std::optional<std::size_t> main_;
};

// The display server's pixels and the toolkit's points. What the display server and the
// accessibility bus report (raw input, the pointer it answers with, a text's boxes) is in its
// pixels; Qt keeps each screen's origin in those pixels and divides its size by the screen's scale
// (QT_SCALE_FACTOR), so a pixel of a screen lies at origin + (pixel - origin) / scale in points.
// A position outside every screen goes by the nearest one; without screens nothing changes.
struct ScreenScale {
    // The screen as Qt gives it (`QScreen::geometry`) and its scale (`devicePixelRatio`).
    QRect frame;
    double ratio = 1;
    friend bool operator==(const ScreenScale&, const ScreenScale&) = default;
};
QPointF pointsFromPixels(QPointF pixels, const std::vector<ScreenScale>& screens);
QPointF pixelsFromPoints(QPointF points, const std::vector<ScreenScale>& screens);
// A box by the screen of its centre, both corners alike.
QRectF pointsFromPixels(const QRectF& pixels, const std::vector<ScreenScale>& screens);
QRectF pixelsFromPoints(const QRectF& points, const std::vector<ScreenScale>& screens);
// The same on the application's screens (GUI thread; none without a GUI application).
std::vector<ScreenScale> applicationScreenScales();
QPointF pointsFromPixels(QPointF pixels);
QRectF pointsFromPixels(const QRectF& pixels);
QPointF pixelsFromPoints(QPointF points);
QRectF pixelsFromPoints(const QRectF& points);

} // namespace torvane::platform::windows
