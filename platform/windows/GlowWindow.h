#pragma once
// A window of the app's own kept directly above another app's window (its top-level frame, the
// decorations the window manager draws included), drawn by the app and never taking input: the
// glow around a window the user asks about. The layer also tells what happens to that other
// window (closed, moved, resized, restacked, its level changed, shown, hidden) and what it is
// (its frame, whether it shows, its level and desktop). Geometry is in the display's pixels.
//
// On X11 the window is override-redirect with an empty input shape (as the agent's cursor is
// made), on a connection of the layer's own read on the GUI thread; a restack is one
// ConfigureWindow request with the other window's frame as its sibling and the mode Above. It
// needs the SHAPE and XFixes extensions. The other window's events come from its frame's
// structure (DestroyNotify: closed; ConfigureNotify: moved, resized, restacked; MapNotify: shown;
// UnmapNotify: hidden) and its _NET_WM_STATE (its level: above the others or not). X11 has no
// window corner radius.
//
// GUI thread only.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvane::platform::windows {

class GlowWindow {
public:
    enum class Event { close, move, resize, reorder, level, unhide, hide };

    virtual ~GlowWindow() = default;

    // Whatever the layer needs is there (on X11: SHAPE and XFixes).
    virtual bool available() const = 0;
    // A compositing manager draws the screen: the window may be translucent.
    virtual bool composited() const = 0;
    // The displays' rectangles; empty when they cannot be read.
    virtual std::vector<QRect> displays() const = 0;

    // ---- the other window, by its client window's id ----
    // Its top-level frame; none when it is gone.
    virtual std::optional<QRect> frame(std::uint32_t target) const = 0;
    // It is mapped and shows.
    virtual bool isShown(std::uint32_t target) const = 0;
    // 1 while the window manager keeps it above the others, else 0.
    virtual int level(std::uint32_t target) const = 0;
    // The desktop it is on; none when the window manager does not say.
    virtual std::optional<std::uint32_t> desktop(std::uint32_t target) const = 0;
    // From now on `onEvent` hears of exactly this window (none: of no window).
    virtual void watch(std::optional<std::uint32_t> target) = 0;
    std::function<void(Event, std::uint32_t)> onEvent;

    // ---- the layer's own window ----
    // Makes it once (unmapped); false when it could not be made.
    virtual bool create() = 0;
    virtual bool exists() const = 0;
    // Its id on the display; 0 before it is made or without a display.
    virtual std::uint32_t windowID() const { return 0; }
    // Where it is drawn (window coordinates); none: all of it. False when refused.
    virtual bool setShape(const std::optional<QRegion>& region) = 0;
    // What it shows: the image over the whole window, kept by the display server so that it is
    // drawn again without the app; or, without an image, the solid colour everywhere.
    virtual bool draw(const QImage& image, QColor solid) = 0;
    // Puts it at `frame` directly above the other window's frame, in one request.
    virtual bool place(const QRect& frame, std::uint32_t above) = 0;
    // Moves only its origin, in one request.
    virtual bool moveTo(QPoint origin) = 0;
    // False when the display server refused.
    virtual bool map() = 0;
    virtual void unmap() = 0;
    // 0 to 1; drawn by a compositing manager only.
    virtual void setOpacity(double alpha) = 0;
};

// A layer that records what it is asked, over windows a test describes.
class SimulatedGlowWindow final : public GlowWindow {
public:
    struct Target {
        QRect frame;
        bool shown = true;
        int level = 0;
        std::optional<std::uint32_t> desktop;
    };
    struct Call {
        // "create", "shape", "draw", "place", "moveTo", "map", "unmap" or "opacity".
        std::string what;
        QRect rect;
        double value = 0;
    };

    bool isAvailable = true;
    bool isComposited = false;
    bool failsCreate = false;
    bool failsMap = false;
    bool failsShape = false;
    std::vector<QRect> screens{QRect(0, 0, 1920, 1080)};
    std::map<std::uint32_t, Target> targets;
    std::vector<Call> calls;
    std::optional<std::uint32_t> watched;
    bool mapped = false;
    QRect placed;
    double opacity = 1;

    int count(const std::string& what) const;
    // Tells `onEvent` of an event about a window, as the display server would.
    void post(Event event, std::uint32_t target);

    bool available() const override { return isAvailable; }
    bool composited() const override { return isComposited; }
    std::vector<QRect> displays() const override { return screens; }
    std::optional<QRect> frame(std::uint32_t target) const override;
    bool isShown(std::uint32_t target) const override;
    int level(std::uint32_t target) const override;
    std::optional<std::uint32_t> desktop(std::uint32_t target) const override;
    void watch(std::optional<std::uint32_t> target) override;
    bool create() override;
    bool exists() const override { return made_; }
    bool setShape(const std::optional<QRegion>& region) override;
    bool draw(const QImage& image, QColor solid) override;
    bool place(const QRect& frame, std::uint32_t above) override;
    bool moveTo(QPoint origin) override;
    bool map() override;
    void unmap() override;
    void setOpacity(double alpha) override;

private:
    bool made_ = false;
};

// The X11 layer on `display` (DISPLAY when empty); none when the display cannot be opened.
std::unique_ptr<GlowWindow> makeX11GlowWindow(const std::string& display = {});

// A layer that makes the real one (`make`) the first time it is asked anything, and from then on
// hands everything to it, its events included: the glow shows only when the user asks about a
// window, so an app that never does keeps no display connection for it. When `make` gives none,
// the layer is not available and refuses what it is asked.
std::unique_ptr<GlowWindow> glowWindowOnDemand(std::function<std::unique_ptr<GlowWindow>()> make);

} // namespace torvane::platform::windows
