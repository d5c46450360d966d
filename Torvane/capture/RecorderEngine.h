#pragma once
// The working half of one capture session: it streams what the user does as capture events
// and takes privacy-filtered accessibility snapshots on request. Events:
//   - "bridge.started" and "bridge.stopped" when it starts and stops;
//   - one event per click, release, right click, drag, scroll, key press and release anywhere on
//     the desktop, from the shared input tap, while started;
//   - "window.changed" whenever another app comes to the front, or the front app's focused
//     element or window changes, from its construction to its disposal, started or not;
//   - "system.sleep" and "system.wake" while started.
//
// Events leave through `onEvent`, one at a time and in the order they were made, from the queue
// "torvane.recorder.events". Input, sleep and wake aimed at this app itself are not sent, nor
// keys while one of this app's windows has the keyboard focus; a key's text goes along only as
// keyTextRule allows (InputEventClassification.h).
//
// Its own serial queues: "torvane.recorder.input" classifies input, "torvane.recorder.focus"
// follows the front app and its focus, "torvane.recorder.events" delivers, and one
// "torvane.recorder.snapshot" queue per process id runs that app's snapshots one at a time.

#include "Torvane/capture/CapturePlatform.h"
#include "Torvane/capture/CaptureRecords.h"
#include "Torvane/capture/InputEventTap.h"
#include "Torvane/capture/TargetResolution.h"
#include "Torvane/runtime/MainThreadHandoff.h"
#include "Torvane/runtime/SerialQueue.h"

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <qcoro/qcorotask.h>

namespace torvane::capture {

class RecorderEngineError : public CaptureAreaError {
public:
    enum class Case { unableToCreateEventTap };

    static RecorderEngineError unableToCreateEventTap() { return RecorderEngineError(); }
    Case errorCase() const { return Case::unableToCreateEventTap; }

private:
    RecorderEngineError()
        : CaptureAreaError(
              "Unable to create the input event tap. Grant Accessibility permission and try "
              "again.") {}
};

// A snapshot that waited too long for its turn.
class CaptureCancelled : public CaptureAreaError {
public:
    CaptureCancelled()
        : CaptureAreaError("The task was cancelled.") {}
};

class RecorderEngine {
public:
    using OnEvent = std::function<void(NativeBridgeEvent)>;

    // `home` resumes awaited snapshots on its thread (the GUI thread's).
    RecorderEngine(OnEvent onEvent, CapturePlatform platform, InputEventTap& tap,
                   std::shared_ptr<runtime::MainThreadHandoff> home);
    ~RecorderEngine();
    RecorderEngine(const RecorderEngine&) = delete;
    RecorderEngine& operator=(const RecorderEngine&) = delete;

    // Starts streaming; does nothing while started. Throws RecorderEngineError, with the input
    // tap left as it was. GUI thread.
    void start();
    // Stops streaming; does nothing while stopped. Input taken before the stop goes out before
    // "bridge.stopped"; none after it. GUI thread.
    void stop();
    // Stops for good: every event already taken has been handed to `onEvent` when it returns,
    // and none is handed on afterwards. GUI thread.
    void dispose();
    bool started() const { return started_; }

    // A snapshot of the requested target's window (the front app's without one), its privacy
    // walk bounded by `maxNodes`; works whether or not the engine streams. Throws the target,
    // accessibility and cancellation errors.
    QCoro::Task<NativeSnapshotResult> snapshot(std::int64_t maxNodes,
                                               std::optional<NativeSnapshotTarget> target);

    struct Core;

private:
    // Follows the front app and its windows, this app's focus window, sleep and wake.
    void observeWorkspace();
    void removeWorkspaceObserver();
    void systemWillSleep();
    void systemDidWake();

    std::shared_ptr<Core> core_;
    InputEventTap& tap_;
    std::shared_ptr<runtime::MainThreadHandoff> home_;
    std::optional<InputEventTap::SubscriptionID> subscription_;
    bool started_ = false;
    bool disposed_ = false;
    bool observingWorkspace_ = false;
    std::optional<int> activeWindowObserver_;
    // The GUI-thread notifications (sleep, wake, this app's focus window) end with it.
    std::unique_ptr<QObject> notifications_;
    std::mutex snapshotQueuesLock_;
    std::map<std::int32_t, std::unique_ptr<runtime::SerialQueue>> snapshotQueues_;
};

// The focused element of an app as a recorder last learned it; none when it does not know.
using ObservedFocus =
    std::function<std::optional<platform::ax::Element>(platform::ax::ProcessID pid)>;

// The snapshot itself, on the calling thread: the target, then (unless the app or the page its
// focus is in is excluded, or accessibility is unavailable) its window's outline and privacy
// record. The exclusion is decided before the window is read; an excluded target goes without
// its window's title and address.
NativeSnapshotResult snapshotSync(std::int64_t maxNodes,
                                  const std::optional<NativeSnapshotTarget>& requested,
                                  const CapturePlatform& platform,
                                  const ObservedFocus& observedFocus = {});

} // namespace torvane::capture
