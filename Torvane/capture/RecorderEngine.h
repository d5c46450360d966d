#pragma once
// The working half of one capture session: it streams what the user does as capture events
// (lifecycle events when it starts and stops, one event per click, drag, scroll, key press and
// release anywhere on the desktop, from the shared input tap) and takes privacy-filtered
// accessibility snapshots on request.
//
// Events leave through `onEvent`, one at a time and in order, from the queue
// "torvane.recorder.events". Input events aimed at this app itself are not sent; a key's text
// goes along only as keyTextRule allows (InputEventClassification.h).
//
// Not yet here: "window.changed" when the front app or its focus changes, "system.sleep" and
// "system.wake", and dropping keys while one of this app's windows is key; the target of input
// events is the front target when the engine started.

#include "Torvane/capture/CapturePlatform.h"
#include "Torvane/capture/CaptureRecords.h"
#include "Torvane/capture/InputEventTap.h"
#include "Torvane/capture/TargetResolution.h"
#include "Torvane/runtime/MainThreadHandoff.h"
#include "Torvane/runtime/SerialQueue.h"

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

    // Starts streaming; does nothing while started. Throws RecorderEngineError. GUI thread.
    void start();
    // Stops streaming; does nothing while stopped. GUI thread.
    void stop();
    // Stops for good.
    void dispose();
    bool started() const { return started_; }

    // A snapshot of the requested target's window (the front app's without one), its privacy
    // walk bounded by `maxNodes`; works whether or not the engine streams. Throws the target,
    // accessibility and cancellation errors.
    QCoro::Task<NativeSnapshotResult> snapshot(std::int64_t maxNodes,
                                               std::optional<NativeSnapshotTarget> target);

    struct Core;

private:
    std::shared_ptr<Core> core_;
    InputEventTap& tap_;
    std::shared_ptr<runtime::MainThreadHandoff> home_;
    std::optional<InputEventTap::SubscriptionID> subscription_;
    bool started_ = false;
    bool disposed_ = false;
    std::mutex snapshotQueuesLock_;
    std::map<std::int32_t, std::unique_ptr<runtime::SerialQueue>> snapshotQueues_;
};

// The snapshot itself, on the calling thread: the target, then (unless the app is on the
// sensitive-app list or accessibility is unavailable) its window's outline and privacy record.
NativeSnapshotResult snapshotSync(std::int64_t maxNodes,
                                  const std::optional<NativeSnapshotTarget>& requested,
                                  const CapturePlatform& platform);

} // namespace torvane::capture
