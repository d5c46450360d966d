#pragma once
// The bridge between the tools, which run on any thread, and the agent cursor, which lives
// on the main thread: steps run at once on the main thread and are queued there in order
// from any other; a generation counter lets a reset drop every queued step and stop a
// running animation. Also the turn-ended signal and the observation file, in which the
// cursor writes its state on every frame so that a harness can follow it without capturing
// the screen.

#include "KinestoKit/cursor/CursorGeometry.h"
#include "KinestoKit/support/TimingLog.h"
#include "platform/notifications/DistributedNotifications.h"

#include <boost/describe.hpp>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kinesto {

// The cursor's phase as the observation file names it.
enum class VisualCursorPhase { hidden, moving, settling, pulse, idle };
std::string_view toString(VisualCursorPhase phase);

class VisualCursorObservationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A point in global screen coordinates (top-left origin, y down), in points.
struct VisualCursorObservationPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const VisualCursorObservationPoint&,
                           const VisualCursorObservationPoint&) = default;
};

struct VisualCursorObservationSnapshot {
    std::string phase;
    std::optional<VisualCursorObservationPoint> tipPosition;
    std::optional<VisualCursorObservationPoint> restingTipPosition;
    // Radians, in the glyph's y-down drawing frame.
    std::optional<double> rotation;
    // Seconds of the cursor's monotonic clock, not wall-clock time.
    double timestamp = 0;

    static VisualCursorObservationSnapshot make(VisualCursorPhase phase,
                                                std::optional<CursorPoint> tipPosition,
                                                std::optional<CursorPoint> restingTipPosition,
                                                std::optional<double> rotation, double timestamp);
    friend bool operator==(const VisualCursorObservationSnapshot&,
                           const VisualCursorObservationSnapshot&) = default;
};

BOOST_DESCRIBE_STRUCT(VisualCursorObservationPoint, (), (x, y))
BOOST_DESCRIBE_STRUCT(VisualCursorObservationSnapshot, (),
                      (phase, tipPosition, restingTipPosition, rotation, timestamp))

namespace VisualCursorObservation {

// One compact JSON object, keys in field order, absent fields left out; throws
// VisualCursorObservationError for a number that is not finite.
std::string encode(const VisualCursorObservationSnapshot& snapshot);
// Requires "phase" and "timestamp" (and "x" and "y" in a point); throws
// VisualCursorObservationError.
VisualCursorObservationSnapshot decode(std::string_view text);

} // namespace VisualCursorObservation

// The file KINESTO_VISUAL_CURSOR_OBSERVATION_FILE names, trimmed; none when unset or blank.
std::optional<std::filesystem::path> visualCursorObservationFileURL(const Environment& environment);

// Replaces the file with the record. Its folder (and any missing folder above it) is made
// private to the user; a folder that is not private, a record that cannot be encoded or a
// failed write drops the record, and the answer says so.
bool writeVisualCursorObservation(const std::filesystem::path& file,
                                  const VisualCursorObservationSnapshot& snapshot);

class VisualCursorSupport {
public:
    static VisualCursorSupport& shared();

    // On the main thread: runs the work now. Elsewhere: queues it on the main thread, where it
    // runs only if no reset came in between. Without an application nothing runs.
    void performOnMain(std::function<void()> work);
    // Advances the generation and resets the cursor on the main thread (now when called
    // there, else queued, where a later reset supersedes it).
    void resetOnMain();
    // KINESTO_VISUAL_CURSOR of the process, read on each call.
    static bool isEnabled();
    std::uint64_t generation() const;
    bool isCurrent(std::uint64_t generation) const;
    void invalidatePending();
    // What a reset runs on the main thread (the cursor overlay's reset).
    void setResetHandler(std::function<void()> handler);

private:
    void runReset();

    mutable std::mutex lock_;
    std::uint64_t generation_ = 0;
    std::function<void()> reset_;
};

inline constexpr const char* kinestoTurnEndedNotificationName = "com.velmor.kinesto.turn-ended";

void postKinestoTurnEndedNotification(
    torvane::platform::notifications::DistributedNotificationCenter& center =
        torvane::platform::notifications::SessionBusNotificationCenter::shared());
// Resets the shared cursor; callable from any thread.
void resetKinestoVisualCursor();

} // namespace kinesto
