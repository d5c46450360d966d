#pragma once
// Three-finger taps on a touchpad, for the pointer overlay: its card opens on a tap with three
// fingers, and a click made while three fingers rest (or just left) counts as a three-finger
// click. The monitor reads the finger contacts of every touch device (platform/input) and runs
// one tap detector per device over their finger counts. Where no device reports contacts the
// monitor does not start and the three-finger features are simply absent.
//
// GUI thread only: frames arrive on the contact source's thread and are handed to the GUI
// thread, where the time of each frame is read.

#include "platform/clock/Clock.h"
#include "platform/input/TouchContactSource.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace torvane::capture {

// One device's touches: a tap is a touch whose largest finger count is exactly three (never
// four or more) and that ends within `maximumTapDuration` of its first frame.
struct ThreeFingerTapDetector {
    static constexpr double maximumTapDuration = 0.6; // seconds
    // How long after the last three-finger contact a click still counts as a three-finger one.
    static constexpr double clickGracePeriod = 0.15;

    int currentFingerCount = 0;
    std::optional<double> startedAt;
    int maximumFingerCount = 0;
    std::optional<double> lastThreeFingerContactAt;
    bool isRejected = false;

    // A frame with `fingers` down at `time` (seconds); true when it completes a tap.
    bool update(int fingers, double time);
    bool hasThreeFingerContact(double time) const;
};

class TrackpadInputMonitor {
public:
    // `home` is a GUI-thread object that frames are handed to; `clock` the uptime clock.
    TrackpadInputMonitor(platform::input::TouchContactSource& source, platform::Clock& clock,
                         QObject* home);
    ~TrackpadInputMonitor();
    TrackpadInputMonitor(const TrackpadInputMonitor&) = delete;
    TrackpadInputMonitor& operator=(const TrackpadInputMonitor&) = delete;

    // The process's monitor, over the desktop's touch devices (made on first use, on the GUI
    // thread).
    static TrackpadInputMonitor& shared();

    // Calls `onTap` on each three-finger tap from now on, in place of any earlier callback;
    // true when the devices are (or already were) read, false when no device reports contacts.
    bool start(std::function<void()> onTap);
    // Forgets the callback and every device's touches; frames are ignored until the next start.
    void stop();
    // Whether a device has three fingers down now, or had them no more than
    // `clickGracePeriod` before `time` (the clock's seconds).
    bool hasThreeFingerContact(double time) const;
    bool running() const { return running_; }

private:
    void handleFrame(std::uint64_t device, int fingers);

    platform::input::TouchContactSource& source_;
    platform::Clock& clock_;
    // Frames are handed to the GUI thread through it; gone with the monitor, with them.
    std::unique_ptr<QObject> context_;
    bool running_ = false;
    std::function<void()> onTap_;
    std::map<std::uint64_t, ThreeFingerTapDetector> detectors_;
};

} // namespace torvane::capture
