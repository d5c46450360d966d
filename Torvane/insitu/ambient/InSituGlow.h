#pragma once
// The pulsing blue outline with its soft halo around the window an Ask is about, while the Ask
// reads it. It is a window of the app's own (the glow layer) kept directly above the asked
// window's frame, or above the marks' panels when they lie on that window; it follows that window
// as it moves, resizes, is restacked, hidden, shown again or closed, and once the Ask's pass has
// ended it goes, but not before it has been up 1.5 s.
//
// With a compositing manager the window is translucent: the stroke and its halo are painted into
// it, and it pulses through its opacity. Without one it is the 4 pt ring itself (the window's
// shape), solid, at a fixed alpha. With reduced motion it does not pulse. Geometry is in the
// display's pixels, the margins in points times the scale.
//
// GUI thread only.

#include "Torvane/runtime/TimerSource.h"
#include "platform/windows/GlowWindow.h"

#include <QColor>
#include <QObject>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace torvane::insitu {

class InSituGlow : public QObject {
    Q_OBJECT
public:
    // How far the glow reaches beyond the window, and the stroke's width (points).
    static constexpr double margin = 18;
    static constexpr double stroke = 4;
    // The shortest time a glow stays up once the pass has ended (seconds).
    static constexpr double least = 1.5;
    // The pulse's period (seconds) and the step of its timer.
    static constexpr double period = 2.4;
    static constexpr double pulseStep = 1.0 / 30;
    // The alpha without a pulse.
    static constexpr double steadyAlpha = 0.8;
    // X11 windows have no corner radius: the glow's own.
    static constexpr double defaultRadius = 10;
    static QColor pen() { return QColor::fromRgbF(0.12f, 0.36f, 0.86f); }

    struct Dependencies {
        // The glow layer; none: no glow can be shown.
        platform::windows::GlowWindow* layer = nullptr;
        // The pulse, the delayed hide and the coalesced update, and their clock.
        std::shared_ptr<runtime::TimerSource> timers;
        // The user asked for reduced motion; none: no.
        std::function<bool()> reducesMotion;
        // Display pixels per point; none: 1.
        std::function<double()> scale;
        // The window the glow sits directly above while it is around `target`: the topmost of
        // the marks' panels over that window while they show (the marks lie on the window, the
        // glow over both), else 0 or none: the target itself.
        std::function<std::uint32_t(std::uint32_t target)> stackedAbove;
    };

    explicit InSituGlow(Dependencies dependencies, QObject* parent = nullptr);
    ~InSituGlow() override;

    // Starts the glow around the window (a client window's id), or moves it there.
    void show(std::uint32_t window);
    // Ends the glow, at once once it has been up 1.5 s, else as soon as it has.
    void finish();
    // Ends the glow at once.
    void hide();
    // Puts the shown glow back directly above what it sits on (one request), after the marks'
    // panels over its window were restacked; nothing while it is not shown.
    void restack();

    // ---- state ----
    // The glow's window is mapped.
    bool isShown() const { return isShown_; }
    // Between show and hide.
    bool isShowing() const { return shownAt_.has_value(); }
    std::uint32_t target() const { return target_; }
    const QRect& frame() const { return frame_; }
    bool pulses() const { return pulse_.has_value(); }
    // The glow's own window on the display; 0 before it is made.
    std::uint32_t windowID() const { return deps_.layer ? deps_.layer->windowID() : 0; }
    bool finishing() const { return finishing_.has_value(); }
    // The alpha the pulse gives `t` seconds after it began.
    static double pulseAlpha(double t);
    // The stroke's corner radius for a stroke rectangle of that size (pixels).
    static double cornerRadius(QSizeF strokeRect, double radius, bool inside, double scale = 1);

private:
    double now() const;
    double scale() const;
    void listen();
    void handle(platform::windows::GlowWindow::Event event, std::uint32_t window);
    void update();
    bool draw(bool inside);
    void move();
    void scheduleUpdate();
    void orderOut();
    void startPulse();
    void stopPulse();
    void pulseTick();
    // Against the displays read at the last full update (a move reads none).
    bool fitsOutside(const QRect& target) const;
    QRect wanted(const QRect& target) const;
    std::uint32_t sibling() const;

    Dependencies deps_;
    std::uint32_t target_ = 0;
    int level_ = 0;
    double radius_ = defaultRadius;
    std::optional<std::uint32_t> space_;
    QRect frame_;
    struct Drawn {
        bool inside = false;
        double radius = 0;
        bool composited = false;
    };
    std::optional<Drawn> drawn_;
    bool isShown_ = false;
    bool listening_ = false;
    std::optional<runtime::TimerSource::TimerId> updatePending_;
    std::optional<runtime::TimerSource::TimerId> pulse_;
    double pulseStart_ = 0;
    std::optional<double> shownAt_;
    std::optional<runtime::TimerSource::TimerId> finishing_;
    std::vector<QRect> displays_;
};

} // namespace torvane::insitu
