#pragma once
// Just-in-time suggestions: one reading of a window sent to the runtime, and the suggestions that
// come back.

#include "Torvane/contracts/ExecutionRecords.h"
#include "Torvane/contracts/JsonCoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::contracts {

// A rectangle: origin and size.
struct JustInTimeBox {
    double height = 0;
    double width = 0;
    double x = 0;
    double y = 0;

    friend bool operator==(const JustInTimeBox&, const JustInTimeBox&);
};
TORVANE_DESCRIBE_RECORD(JustInTimeBox, (height, width, x, y))

// A group of elements (a list, a table, a pane of the window, or the like).
struct JustInTimeGroup {
    std::string kind;
    std::optional<std::string> name{};
    // Position in the reading's `groups` of the enclosing group
    std::optional<std::int64_t> parent{};

    friend bool operator==(const JustInTimeGroup&, const JustInTimeGroup&);
};
TORVANE_DESCRIBE_RECORD(JustInTimeGroup, (kind, name, parent))

// One piece of text in the window.
struct JustInTimeElement {
    std::optional<JustInTimeBox> box{};
    // Position in the reading's `groups`
    std::optional<std::int64_t> group{};
    std::optional<std::string> region{};
    std::string text;

    friend bool operator==(const JustInTimeElement&, const JustInTimeElement&);
};
TORVANE_DESCRIBE_RECORD(JustInTimeElement, (box, group, region, text))

// The kind of a user's input event.
enum class SuggestionInputEventKind { clicked, dragged, pressed, scrolled, switched, typed };
template <>
struct EnumTable<SuggestionInputEventKind> {
    static constexpr std::string_view name = "SuggestionInputEventKind";
    static constexpr EnumEntry<SuggestionInputEventKind> entries[] = {
        {SuggestionInputEventKind::clicked, "clicked"},
        {SuggestionInputEventKind::dragged, "dragged"},
        {SuggestionInputEventKind::pressed, "pressed"},
        {SuggestionInputEventKind::scrolled, "scrolled"},
        {SuggestionInputEventKind::switched, "switched"},
        {SuggestionInputEventKind::typed, "typed"},
    };
};

// One input event of the user.
struct SuggestionInputEvent {
    std::optional<std::string> app{};
    std::string at;
    std::optional<std::string> bundleId{};
    std::optional<double> dx{};
    std::optional<double> dy{};
    SuggestionInputEventKind kind{};
    std::optional<std::string> text{};
    std::optional<std::string> url{};
    std::optional<double> x{};
    std::optional<double> y{};

    friend bool operator==(const SuggestionInputEvent&, const SuggestionInputEvent&);
};
TORVANE_DESCRIBE_RECORD(SuggestionInputEvent, (app, at, bundleId, dx, dy, kind, text, url, x, y))

// One suggestion whose mark the app shows over the window.
struct JustInTimeMarked {
    // Position in the reading's `elements`
    std::optional<std::int64_t> element{};
    std::string id;

    friend bool operator==(const JustInTimeMarked&, const JustInTimeMarked&);
};
TORVANE_DESCRIBE_RECORD(JustInTimeMarked, (element, id))

// Where the text of a reading comes from.
enum class JustInTimeSource { accessibility, page };
template <>
struct EnumTable<JustInTimeSource> {
    static constexpr std::string_view name = "JustInTimeSource";
    static constexpr EnumEntry<JustInTimeSource> entries[] = {
        {JustInTimeSource::accessibility, "accessibility"},
        {JustInTimeSource::page, "page"},
    };
};

// The window that was read.
struct SuggestionInputWindow {
    std::string app;
    std::optional<std::string> bundleId{};
    std::optional<JustInTimeBox> frame{};
    std::optional<std::string> title{};
    std::optional<std::vector<std::string>> urls{};

    friend bool operator==(const SuggestionInputWindow&, const SuggestionInputWindow&);
};
TORVANE_DESCRIBE_RECORD(SuggestionInputWindow, (app, bundleId, frame, title, urls))

// One reading of a window.
struct SuggestionInput {
    std::string at;
    std::vector<JustInTimeElement> elements;
    std::optional<std::vector<SuggestionInputEvent>> events{};
    std::optional<std::vector<JustInTimeGroup>> groups{};
    std::string id;
    std::optional<std::vector<JustInTimeMarked>> marked{};
    JustInTimeSource source{};
    std::optional<std::string> why{};
    SuggestionInputWindow window;

    friend bool operator==(const SuggestionInput&, const SuggestionInput&);
};
TORVANE_DESCRIBE_RECORD(SuggestionInput,
                        (at, elements, events, groups, id, marked, source, why, window))

// A JPEG image of the window, Base64 with its size in pixels.
struct SuggestionInputScreenshot {
    std::int64_t height = 0;
    std::string jpeg;
    std::int64_t width = 0;

    friend bool operator==(const SuggestionInputScreenshot&, const SuggestionInputScreenshot&);
};
TORVANE_DESCRIBE_RECORD(SuggestionInputScreenshot, (height, jpeg, width))

// What goes with a reading outside `input`.
struct SuggestionInputKeep {
    std::optional<SuggestionInputScreenshot> screenshot{};
    std::optional<std::vector<std::string>> tree{};

    friend bool operator==(const SuggestionInputKeep&, const SuggestionInputKeep&);
};
TORVANE_DESCRIBE_RECORD(SuggestionInputKeep, (screenshot, tree))

// How much the model is to reason; "none" is a level of its own, not an absent one.
enum class JustInTimeReasoning { high, low, medium, none };
template <>
struct EnumTable<JustInTimeReasoning> {
    static constexpr std::string_view name = "JustInTimeReasoning";
    static constexpr EnumEntry<JustInTimeReasoning> entries[] = {
        {JustInTimeReasoning::high, "high"},
        {JustInTimeReasoning::low, "low"},
        {JustInTimeReasoning::medium, "medium"},
        {JustInTimeReasoning::none, "none"},
    };
};

// Parameters of "suggestions.justInTime", and the answer to "window.read".
struct JustInTimeParameters {
    SuggestionInput input;
    std::optional<SuggestionInputKeep> keep{};
    std::optional<JustInTimeReasoning> reasoning{};

    friend bool operator==(const JustInTimeParameters&, const JustInTimeParameters&);
};
TORVANE_DESCRIBE_RECORD(JustInTimeParameters, (input, keep, reasoning))

// Why the host skipped a reading.
enum class JustInTimeSkip { excluded, paused };
template <>
struct EnumTable<JustInTimeSkip> {
    static constexpr std::string_view name = "JustInTimeSkip";
    static constexpr EnumEntry<JustInTimeSkip> entries[] = {
        {JustInTimeSkip::excluded, "excluded"},
        {JustInTimeSkip::paused, "paused"},
    };
};

// Details of the model call behind a result.
struct JustInTimeDebug {
    std::string answer;
    std::string context;
    std::string model;
    std::string prompt;
    std::optional<std::map<std::string, double>> timings{};

    friend bool operator==(const JustInTimeDebug&, const JustInTimeDebug&);
};
TORVANE_DESCRIBE_RECORD(JustInTimeDebug, (answer, context, model, prompt, timings))

// The element (by position) and the words a suggestion points at.
struct JustInTimeAnnotation {
    std::int64_t element = 0;
    std::string quote;

    friend bool operator==(const JustInTimeAnnotation&, const JustInTimeAnnotation&);
};
TORVANE_DESCRIBE_RECORD(JustInTimeAnnotation, (element, quote))

// One just-in-time suggestion.
struct JustInTimeSuggestion {
    JustInTimeAnnotation annotation;
    std::string id;
    std::string message;
    OperationPoint operationPoint{};
    std::string shortLabel;
    std::string title;

    friend bool operator==(const JustInTimeSuggestion&, const JustInTimeSuggestion&);
};
TORVANE_DESCRIBE_RECORD(JustInTimeSuggestion,
                        (annotation, id, message, operationPoint, shortLabel, title))

// Result of "suggestions.justInTime".
struct JustInTimeResult {
    std::optional<JustInTimeDebug> debug{};
    std::optional<JustInTimeSkip> skipped{};
    std::vector<JustInTimeSuggestion> suggestions;

    friend bool operator==(const JustInTimeResult&, const JustInTimeResult&);
};
TORVANE_DESCRIBE_RECORD(JustInTimeResult, (debug, skipped, suggestions))

// Parameters of "suggestions.acceptJustInTime".
struct JustInTimeAcceptParameters {
    JustInTimeSuggestion suggestion;

    friend bool operator==(const JustInTimeAcceptParameters&, const JustInTimeAcceptParameters&);
};
TORVANE_DESCRIBE_RECORD(JustInTimeAcceptParameters, (suggestion))

// Parameters of "suggestions.closeJustInTime".
struct JustInTimeCloseParameters {
    JustInTimeSuggestion suggestion;
    std::optional<std::string> text{};

    friend bool operator==(const JustInTimeCloseParameters&, const JustInTimeCloseParameters&);
};
TORVANE_DESCRIBE_RECORD(JustInTimeCloseParameters, (suggestion, text))

} // namespace torvane::contracts
