#include "Torvane/capture/CaptureRecords.h"

#include "Torvane/contracts/RecordCoding.h"

#include <boost/describe/class.hpp>
#include <cmath>
#include <cstdio>

namespace torvane::capture {

BOOST_DESCRIBE_STRUCT(NativeRect, (), (x, y, width, height))
BOOST_DESCRIBE_STRUCT(NativePoint, (), (x, y))
BOOST_DESCRIBE_STRUCT(NativeTargetInfo, (),
                      (appName, bundleId, pid, windowId, windowTitle, bounds, url))
BOOST_DESCRIBE_STRUCT(NativeSnapshotTarget, (), (bundleId, pid, windowId))
BOOST_DESCRIBE_STRUCT(NativeInputEventPayload, (),
                      (kind, keyCode, characters, charactersIgnoringModifiers, modifierFlags,
                       isRepeat, buttonNumber, clickCount, eventNumber, pressure, deltaX, deltaY,
                       eventType))
BOOST_DESCRIBE_STRUCT(NativeBridgeEvent, (), (type, timestamp, target, point, modifiers, input))
BOOST_DESCRIBE_STRUCT(NativeAXPrivacy, (), (text, webAreaURLs, truncated))
BOOST_DESCRIBE_STRUCT(AccessibilityCapture, (), (lines, focusedLine, selectedText))
BOOST_DESCRIBE_STRUCT(NativeSnapshotResult, (), (target, privacy, renderedTree, warnings))
BOOST_DESCRIBE_STRUCT(NativeScreenshotCapture, (),
                      (pngBase64, format, provider, captureMode, width, height, sourceId,
                       sourceName, sourceWindowId, sourceWindowTitle, capturedAt))
BOOST_DESCRIBE_STRUCT(NativeCaptureCommand, (), (type, maxNodes, target))

std::optional<NativeRect> NativeRect::checked(double x, double y, double width, double height) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height)) {
        return std::nullopt;
    }
    return NativeRect{x, y, width, height};
}

boost::json::value encodeResult(const NativeCaptureCommandResult& result) {
    return std::visit([](const auto& record) { return contracts::encode(record); }, result);
}

namespace {

std::string timestamp(std::chrono::system_clock::time_point time, bool milliseconds) {
    using namespace std::chrono;
    const auto ms = time_point_cast<std::chrono::milliseconds>(time);
    const auto days = floor<std::chrono::days>(ms);
    const year_month_day date{days};
    const hh_mm_ss clock{ms - days};
    char text[40];
    int n = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", int(date.year()),
                          unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                          int(clock.minutes().count()), int(clock.seconds().count()));
    if (milliseconds) {
        n += std::snprintf(text + n, sizeof text - std::size_t(n), ".%03d",
                           int(clock.subseconds().count()));
    }
    std::snprintf(text + n, sizeof text - std::size_t(n), "Z");
    return text;
}

} // namespace

std::string eventTimestamp(std::chrono::system_clock::time_point time) {
    return timestamp(time, true);
}

std::string wholeSecondTimestamp(std::chrono::system_clock::time_point time) {
    return timestamp(time, false);
}

} // namespace torvane::capture

TORVANE_DEFINE_RECORD_CODEC(torvane::capture::NativeRect)
TORVANE_DEFINE_RECORD_CODEC(torvane::capture::NativePoint)
TORVANE_DEFINE_RECORD_CODEC(torvane::capture::NativeTargetInfo)
TORVANE_DEFINE_RECORD_CODEC(torvane::capture::NativeSnapshotTarget)
TORVANE_DEFINE_RECORD_CODEC(torvane::capture::NativeInputEventPayload)
TORVANE_DEFINE_RECORD_CODEC(torvane::capture::NativeBridgeEvent)
TORVANE_DEFINE_RECORD_CODEC(torvane::capture::NativeAXPrivacy)
TORVANE_DEFINE_RECORD_CODEC(torvane::capture::AccessibilityCapture)
TORVANE_DEFINE_RECORD_CODEC(torvane::capture::NativeSnapshotResult)
TORVANE_DEFINE_RECORD_CODEC(torvane::capture::NativeScreenshotCapture)
TORVANE_DEFINE_RECORD_CODEC(torvane::capture::NativeCaptureCommand)
