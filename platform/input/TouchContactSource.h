#pragma once
// The raw finger contacts of touch devices (touchpads, touch screens): for each frame a device
// reports, how many fingers touch it now. The trackpad gestures are recognised from these.
//
// On X11 the contacts are XInput 2.2 raw touch events, which only devices that report single
// touches send (touch screens, and touchpads whose driver passes touches on); a touchpad
// driven as a pointer (libinput's usual setup) sends none, and its taps arrive as clicks.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace torvane::platform::input {

struct TouchFrame {
    // The device, as the desktop numbers it.
    std::uint64_t device = 0;
    // Fingers touching it now; 0 once all are lifted.
    int fingers = 0;
};

class TouchContactSource {
public:
    using Sink = std::function<void(const TouchFrame&)>;

    virtual ~TouchContactSource() = default;

    // Hands every frame of every touch device to `sink`, on a thread of the source's own, from
    // now on for the source's life; a later start only replaces the sink. False, with nothing
    // running, when no device reports touch contacts.
    virtual bool start(Sink sink) = 0;
};

// Frames given by a test, handed to the sink on the caller's thread.
class SimulatedTouchContactSource final : public TouchContactSource {
public:
    // Whether a touch device exists (start() succeeds).
    void setAvailable(bool available);
    // False when not started.
    bool frame(std::uint64_t device, int fingers);
    int starts() const;

    bool start(Sink sink) override;

private:
    mutable std::mutex mutex_;
    bool available_ = true;
    int starts_ = 0;
    std::shared_ptr<Sink> sink_;
};

// The touch contacts of an X11 display's devices.
class XITouchContactSource final : public TouchContactSource {
public:
    // `display` as for xcb_connect (DISPLAY when empty).
    explicit XITouchContactSource(std::string display = {});
    ~XITouchContactSource() override;

    bool start(Sink sink) override;
    // Why the last start failed, for the log.
    std::string lastError() const;

    struct Listener;

private:
    std::string display_;
    mutable std::mutex mutex_;
    std::unique_ptr<Listener> listener_;
    std::string lastError_;
};

} // namespace torvane::platform::input
