#pragma once
// The capture records that cross the runtime link: the host's capture commands, the snapshot
// and screenshot results, and the events of a capture session. Each record declares its
// members once (CaptureRecords.cpp), which drives writing and reading: the keys are the member
// names, an absent optional member is left out (never written as null), a missing or null
// optional member reads as absent, a required one must be present, undeclared keys are ignored.
//
// Coordinates and sizes are in screen points with a top-left origin; pixel sizes appear only in
// the screenshot. Timestamps are ISO 8601 text in UTC with the zone "Z".

#include "Torvane/contracts/JsonCoding.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace torvane::capture {

struct NativeRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // None when any of the numbers is NaN or infinite; every producer of a rectangle makes it
    // here, so no written rectangle holds such a number.
    static std::optional<NativeRect> checked(double x, double y, double width, double height);
};

struct NativePoint {
    double x = 0;
    double y = 0;
};

// The app and window a capture or event refers to; the empty target writes as {}.
struct NativeTargetInfo {
    std::optional<std::string> appName{};
    std::optional<std::string> bundleId{};
    std::optional<std::int32_t> pid{};
    std::optional<std::int64_t> windowId{};
    std::optional<std::string> windowTitle{};
    std::optional<NativeRect> bounds{};
    // The address of the web page that holds the focused element.
    std::optional<std::string> url{};
};

// The target a command asks for; `pid` wins over `bundleId`.
struct NativeSnapshotTarget {
    std::optional<std::string> bundleId{};
    std::optional<std::int32_t> pid{};
    std::optional<std::int64_t> windowId{};
};

// The input event behind a capture event.
struct NativeInputEventPayload {
    std::string kind{}; // "keyboard" or "mouse"
    std::optional<std::int64_t> keyCode{};
    std::optional<std::string> characters{};
    std::optional<std::string> charactersIgnoringModifiers{}; // never filled
    std::optional<std::uint64_t> modifierFlags{};
    std::optional<bool> isRepeat{};
    std::optional<std::int64_t> buttonNumber{};
    std::optional<std::int64_t> clickCount{};
    std::optional<std::int64_t> eventNumber{};
    std::optional<double> pressure{};
    std::optional<double> deltaX{};
    std::optional<double> deltaY{};
    std::string eventType{}; // the event type number in decimal
};

// One capture event.
struct NativeBridgeEvent {
    std::string type{};
    std::string timestamp{}; // milliseconds, UTC
    std::optional<NativeTargetInfo> target{};
    std::optional<NativePoint> point{};
    // The held modifiers: "cmd", "ctrl", "alt", "shift" in that order; absent when none.
    std::optional<std::vector<std::string>> modifiers{};
    std::optional<NativeInputEventPayload> input{};
};

// The texts of a window, gathered with secure fields marked and unread.
struct NativeAXPrivacy {
    std::vector<std::string> text{};
    std::vector<std::string> webAreaURLs{};
    bool truncated = false;
};

// A window as the toolkit's numbered outline.
struct AccessibilityCapture {
    std::vector<std::string> lines{};
    std::optional<std::string> focusedLine{};
    std::optional<std::string> selectedText{};
};

// The result of "snapshot".
struct NativeSnapshotResult {
    NativeTargetInfo target;
    std::optional<NativeAXPrivacy> privacy{};
    std::optional<AccessibilityCapture> renderedTree{};
    std::optional<std::vector<std::string>> warnings{};
};

// The result of "captureWindowPng".
struct NativeScreenshotCapture {
    std::string pngBase64{};
    std::string format{};
    std::string provider{};
    std::string captureMode{};
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::string sourceId{};
    std::string sourceName{};
    std::optional<std::int64_t> sourceWindowId{};
    std::optional<std::string> sourceWindowTitle{};
    std::string capturedAt{}; // whole seconds, UTC
};

// One command of the host (only read).
struct NativeCaptureCommand {
    std::string type{};
    std::optional<std::int64_t> maxNodes{};
    std::optional<NativeSnapshotTarget> target{};
};

// What a command answers: written as the record it holds, with no tag or wrapper.
using NativeCaptureCommandResult = std::variant<NativeSnapshotResult, NativeScreenshotCapture>;
boost::json::value encodeResult(const NativeCaptureCommandResult& result);

// The texts of a timestamp: with milliseconds (events) and without fractions (screenshots).
std::string eventTimestamp(std::chrono::system_clock::time_point time);
std::string wholeSecondTimestamp(std::chrono::system_clock::time_point time);

} // namespace torvane::capture

namespace torvane::contracts {

TORVANE_DECLARE_RECORD_CODEC(capture::NativeRect)
TORVANE_DECLARE_RECORD_CODEC(capture::NativePoint)
TORVANE_DECLARE_RECORD_CODEC(capture::NativeTargetInfo)
TORVANE_DECLARE_RECORD_CODEC(capture::NativeSnapshotTarget)
TORVANE_DECLARE_RECORD_CODEC(capture::NativeInputEventPayload)
TORVANE_DECLARE_RECORD_CODEC(capture::NativeBridgeEvent)
TORVANE_DECLARE_RECORD_CODEC(capture::NativeAXPrivacy)
TORVANE_DECLARE_RECORD_CODEC(capture::AccessibilityCapture)
TORVANE_DECLARE_RECORD_CODEC(capture::NativeSnapshotResult)
TORVANE_DECLARE_RECORD_CODEC(capture::NativeScreenshotCapture)
TORVANE_DECLARE_RECORD_CODEC(capture::NativeCaptureCommand)

} // namespace torvane::contracts
