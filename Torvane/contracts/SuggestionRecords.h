#pragma once
// The suggestion engine's feed: suggestions with their states, reasoning notes, prefills, the
// scratchpad and the slow pass.

#include "Torvane/contracts/ExecutionRecords.h"
#include "Torvane/contracts/JsonCoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::contracts {

// The inference backend of the host's suggestion generation.
enum class InferenceBackend { gemini, openai };
template <>
struct EnumTable<InferenceBackend> {
    static constexpr std::string_view name = "InferenceBackend";
    static constexpr EnumEntry<InferenceBackend> entries[] = {
        {InferenceBackend::gemini, "gemini"},
        {InferenceBackend::openai, "openai"},
    };
};

// What closing a suggestion means.
enum class SuggestionClose { record, reject };
template <>
struct EnumTable<SuggestionClose> {
    static constexpr std::string_view name = "SuggestionClose";
    static constexpr EnumEntry<SuggestionClose> entries[] = {
        {SuggestionClose::record, "record"},
        {SuggestionClose::reject, "reject"},
    };
};

// What sort of suggestion it is.
enum class SuggestionKind { note, offer, result };
template <>
struct EnumTable<SuggestionKind> {
    static constexpr std::string_view name = "SuggestionKind";
    static constexpr EnumEntry<SuggestionKind> entries[] = {
        {SuggestionKind::note, "note"},
        {SuggestionKind::offer, "offer"},
        {SuggestionKind::result, "result"},
    };
};

// How far a suggestion has come.
enum class SuggestionPhase { accepted, expired, hidden, ran, rejected, shown };
template <>
struct EnumTable<SuggestionPhase> {
    static constexpr std::string_view name = "SuggestionPhase";
    static constexpr EnumEntry<SuggestionPhase> entries[] = {
        {SuggestionPhase::accepted, "accepted"}, {SuggestionPhase::expired, "expired"},
        {SuggestionPhase::hidden, "hidden"},     {SuggestionPhase::ran, "ran"},
        {SuggestionPhase::rejected, "rejected"}, {SuggestionPhase::shown, "shown"},
    };
};

// A verdict on a suggestion; part of the contract, carried by no method or event.
enum class SuggestionStatus { accepted, neither, rejected };
template <>
struct EnumTable<SuggestionStatus> {
    static constexpr std::string_view name = "SuggestionStatus";
    static constexpr EnumEntry<SuggestionStatus> entries[] = {
        {SuggestionStatus::accepted, "accepted"},
        {SuggestionStatus::neither, "neither"},
        {SuggestionStatus::rejected, "rejected"},
    };
};

// Where a suggestion stands.
struct SuggestionState {
    bool canRun = false;
    std::optional<SuggestionClose> close{};
    SuggestionKind kind{};
    SuggestionPhase phase{};

    friend bool operator==(const SuggestionState&, const SuggestionState&);
};
TORVANE_DESCRIBE_RECORD(SuggestionState, (canRun, close, kind, phase))

// One suggestion of the engine; its id is also the id of its chat.
struct Suggestion {
    std::string createdAt;
    std::optional<std::string> feedback{};
    std::optional<std::string> groundedAt{};
    std::optional<std::string> grounding{};
    std::string id;
    std::string message;
    OperationPoint operationPoint{};
    std::string shortLabel;
    SuggestionState state;
    std::string title;
    std::string updatedAt;

    // A note that is being shown now.
    bool isDeliveredNote() const {
        return state.kind == SuggestionKind::note && state.phase == SuggestionPhase::shown;
    }

    friend bool operator==(const Suggestion&, const Suggestion&);
};
TORVANE_DESCRIBE_RECORD(Suggestion, (createdAt, feedback, groundedAt, grounding, id, message,
                                     operationPoint, shortLabel, state, title, updatedAt))

// One run that the slow pass started by itself.
struct AutoRun {
    std::string createdAt;
    std::optional<std::string> error{};
    std::string id;
    // A free word of the host's; shown as "staged" when absent
    std::optional<std::string> status{};
    std::string title;

    friend bool operator==(const AutoRun&, const AutoRun&);
};
TORVANE_DESCRIBE_RECORD(AutoRun, (createdAt, error, id, status, title))

// The schedule of the engine's slow pass.
struct SlowSchedule {
    std::vector<AutoRun> autoRuns;
    std::optional<std::string> lastRunAt{};
    std::optional<std::string> nextRunAt{};
    bool running = false;

    friend bool operator==(const SlowSchedule&, const SlowSchedule&);
};
TORVANE_DESCRIBE_RECORD(SlowSchedule, (autoRuns, lastRunAt, nextRunAt, running))

// One reasoning note of the agent.
struct SuggestionReasoning {
    std::string createdAt;
    std::string id;
    std::string text;

    friend bool operator==(const SuggestionReasoning&, const SuggestionReasoning&);
};
TORVANE_DESCRIBE_RECORD(SuggestionReasoning, (createdAt, id, text))

// A text that the agent prefilled.
struct SuggestionPrefill {
    std::string createdAt;
    std::string text;

    friend bool operator==(const SuggestionPrefill&, const SuggestionPrefill&);
};
TORVANE_DESCRIBE_RECORD(SuggestionPrefill, (createdAt, text))

// The suggestion engine's whole state: result of "suggestions.snapshot", payload of
// "suggestions.updated".
struct SuggestionsSnapshot {
    InferenceBackend backend{};
    std::int64_t eventThreshold = 0;
    std::optional<std::vector<FastStateEntry>> fastState{};
    std::optional<SuggestionPrefill> latestPrefill{};
    double maxIntervalMs = 0;
    std::optional<std::string> nextQueryAt{};
    std::int64_t pendingEventCount = 0;
    std::vector<SuggestionReasoning> reasoning;
    std::optional<SlowSchedule> slow{};
    std::vector<Suggestion> suggestions;

    // How many more input events the engine gathers before it queries; never below 0.
    std::int64_t eventsUntilNextQuery() const {
        return eventThreshold > pendingEventCount ? eventThreshold - pendingEventCount : 0;
    }

    friend bool operator==(const SuggestionsSnapshot&, const SuggestionsSnapshot&);
};
TORVANE_DESCRIBE_RECORD(SuggestionsSnapshot,
                        (backend, eventThreshold, fastState, latestPrefill, maxIntervalMs,
                         nextQueryAt, pendingEventCount, reasoning, slow, suggestions))

} // namespace torvane::contracts
