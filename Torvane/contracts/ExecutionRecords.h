#pragma once
// Runs of agent actions: where they work, their state and results, the requests that start, answer
// and rate them, and the suggestion engine's fast-state notes.

#include "Torvane/contracts/JsonCoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::contracts {

// Where an action works.
enum class OperationPoint {
    browserUse,
    computerUse,
    gmail,
    googleCalendar,
    googleDocs,
    googleDrive,
    googleSheets,
    googleSlides,
    localFilesystem,
    note,
    torvane
};
template <>
struct EnumTable<OperationPoint> {
    static constexpr std::string_view name = "OperationPoint";
    static constexpr EnumEntry<OperationPoint> entries[] = {
        {OperationPoint::browserUse, "browser_use"},
        {OperationPoint::computerUse, "computer_use"},
        {OperationPoint::gmail, "gmail"},
        {OperationPoint::googleCalendar, "google_calendar"},
        {OperationPoint::googleDocs, "google_docs"},
        {OperationPoint::googleDrive, "google_drive"},
        {OperationPoint::googleSheets, "google_sheets"},
        {OperationPoint::googleSlides, "google_slides"},
        {OperationPoint::localFilesystem, "local_filesystem"},
        {OperationPoint::note, "note"},
        {OperationPoint::torvane, "torvane"},
    };
};

// The name the user sees for an operation point ("Google Docs", "Local Files", "In-app", ...).
std::string_view displayName(OperationPoint operationPoint);

// Where a run request's action is to work: OperationPoint without "note".
enum class ExecuteParametersOperationPoint {
    browserUse,
    computerUse,
    gmail,
    googleCalendar,
    googleDocs,
    googleDrive,
    googleSheets,
    googleSlides,
    localFilesystem,
    torvane
};
template <>
struct EnumTable<ExecuteParametersOperationPoint> {
    static constexpr std::string_view name = "ExecuteParametersOperationPoint";
    static constexpr EnumEntry<ExecuteParametersOperationPoint> entries[] = {
        {ExecuteParametersOperationPoint::browserUse, "browser_use"},
        {ExecuteParametersOperationPoint::computerUse, "computer_use"},
        {ExecuteParametersOperationPoint::gmail, "gmail"},
        {ExecuteParametersOperationPoint::googleCalendar, "google_calendar"},
        {ExecuteParametersOperationPoint::googleDocs, "google_docs"},
        {ExecuteParametersOperationPoint::googleDrive, "google_drive"},
        {ExecuteParametersOperationPoint::googleSheets, "google_sheets"},
        {ExecuteParametersOperationPoint::googleSlides, "google_slides"},
        {ExecuteParametersOperationPoint::localFilesystem, "local_filesystem"},
        {ExecuteParametersOperationPoint::torvane, "torvane"},
    };
};

// The state of a run.
enum class ExecutionStatus { cancelled, failed, pending, running, succeeded };
template <>
struct EnumTable<ExecutionStatus> {
    static constexpr std::string_view name = "ExecutionStatus";
    static constexpr EnumEntry<ExecutionStatus> entries[] = {
        {ExecutionStatus::cancelled, "cancelled"}, {ExecutionStatus::failed, "failed"},
        {ExecutionStatus::pending, "pending"},     {ExecutionStatus::running, "running"},
        {ExecutionStatus::succeeded, "succeeded"},
    };
};

// The kind of a run's result.
enum class ResultKindEnum { appFile, artifact, localPath, text, url };
template <>
struct EnumTable<ResultKindEnum> {
    static constexpr std::string_view name = "ResultKindEnum";
    static constexpr EnumEntry<ResultKindEnum> entries[] = {
        {ResultKindEnum::appFile, "app_file"},
        {ResultKindEnum::artifact, "artifact"},
        {ResultKindEnum::localPath, "local_path"},
        {ResultKindEnum::text, "text"},
        {ResultKindEnum::url, "url"},
    };
};

// The outcome of a run.
struct ExecutionResult {
    ResultKindEnum kind{};
    // The result's title; when present, the title of a succeeded run
    std::optional<std::string> label{};
    std::optional<std::string> text{};
    std::optional<std::string> url{};
    std::optional<std::string> deviceId{};
    std::optional<std::string> relativePath{};

    friend bool operator==(const ExecutionResult&, const ExecutionResult&);
};
TORVANE_DESCRIBE_RECORD(ExecutionResult, (kind, label, text, url, deviceId, relativePath))

// One run, as the runtime reports it.
struct Execution {
    bool canOpen = false;
    std::string chatId;
    std::optional<std::string> completedAt{};
    std::string createdAt;
    std::optional<std::string> error{};
    // "execution_" and the request id for a run the app asked for (RuntimeIDs)
    std::string id;
    std::optional<std::string> openedAt{};
    OperationPoint operationPoint{};
    std::optional<ExecutionResult> result{};
    std::int64_t revision = 0;
    std::string shortLabel;
    ExecutionStatus status{};
    std::string suggestionTitle;
    std::optional<std::int64_t> timeSavedMinutes{};
    std::string updatedAt;
    std::optional<bool> useful{};

    // The run's title: the result's label once the run has succeeded with a labelled result,
    // the suggestion's title otherwise.
    const std::string& title() const;

    friend bool operator==(const Execution&, const Execution&);
};
TORVANE_DESCRIBE_RECORD(Execution, (canOpen, chatId, completedAt, createdAt, error, id, openedAt,
                                    operationPoint, result, revision, shortLabel, status,
                                    suggestionTitle, timeSavedMinutes, updatedAt, useful))

// Payload of "executions.updated" and result of "executions.snapshot".
struct ExecutionsSnapshot {
    // In the runtime's order: the first execution of a chat is its run
    std::vector<Execution> executions;

    friend bool operator==(const ExecutionsSnapshot&, const ExecutionsSnapshot&);
};
TORVANE_DESCRIBE_RECORD(ExecutionsSnapshot, (executions))

// Parameters of "executions.execute".
struct ExecuteParameters {
    std::string chatId;
    // Travels as seconds since 2001-01-01 UTC; the app never sets it
    std::optional<Date> expectedUpdatedAt{};
    std::optional<std::string> instructions{};
    // The app never sets it
    std::optional<ExecuteParametersOperationPoint> operationPoint{};
    std::string requestId;

    friend bool operator==(const ExecuteParameters&, const ExecuteParameters&);
};
TORVANE_DESCRIBE_RECORD(ExecuteParameters,
                        (chatId, expectedUpdatedAt, instructions, operationPoint, requestId))

// Result of "executions.execute" and "executions.answerInput".
struct ExecuteResult {
    bool accepted = false;
    std::optional<std::string> reason{};

    friend bool operator==(const ExecuteResult&, const ExecuteResult&);
};
TORVANE_DESCRIBE_RECORD(ExecuteResult, (accepted, reason))

// Parameters of "executions.feedback"; an absent `useful` clears the rating.
struct ExecutionFeedbackParameters {
    std::string chatId;
    std::string executionId;
    std::optional<bool> useful{};

    friend bool operator==(const ExecutionFeedbackParameters&, const ExecutionFeedbackParameters&);
};
TORVANE_DESCRIBE_RECORD(ExecutionFeedbackParameters, (chatId, executionId, useful))

// Parameters of "executions.answerInput".
struct ExecutionInputAnswerParameters {
    std::string answer;
    std::string chatId;
    // The id of the ExecutionInputRequest answered
    std::string requestId;

    friend bool operator==(const ExecutionInputAnswerParameters&,
                           const ExecutionInputAnswerParameters&);
};
TORVANE_DESCRIBE_RECORD(ExecutionInputAnswerParameters, (answer, chatId, requestId))

// How sure the suggestion engine is of a fast-state note.
enum class FastStateConfidence { confirmed, guess, likely };
template <>
struct EnumTable<FastStateConfidence> {
    static constexpr std::string_view name = "FastStateConfidence";
    static constexpr EnumEntry<FastStateConfidence> entries[] = {
        {FastStateConfidence::confirmed, "confirmed"},
        {FastStateConfidence::guess, "guess"},
        {FastStateConfidence::likely, "likely"},
    };
};

// What a fast-state note is about.
enum class FastStateKind { affect, fact, focus, goal, knowledge, plan };
template <>
struct EnumTable<FastStateKind> {
    static constexpr std::string_view name = "FastStateKind";
    static constexpr EnumEntry<FastStateKind> entries[] = {
        {FastStateKind::affect, "affect"},       {FastStateKind::fact, "fact"},
        {FastStateKind::focus, "focus"},         {FastStateKind::goal, "goal"},
        {FastStateKind::knowledge, "knowledge"}, {FastStateKind::plan, "plan"},
    };
};

// One fast-state note of the suggestion engine; an element of a suggestions snapshot's `fastState`.
struct FastStateEntry {
    std::optional<std::string> by{};
    FastStateConfidence confidence{};
    std::string createdAt;
    std::string deviceId;
    std::optional<std::string> editedBy{};
    std::string id;
    FastStateKind kind{};
    std::vector<std::string> refs;
    std::string text;
    std::string updatedAt;

    friend bool operator==(const FastStateEntry&, const FastStateEntry&);
};
TORVANE_DESCRIBE_RECORD(FastStateEntry, (by, confidence, createdAt, deviceId, editedBy, id, kind,
                                         refs, text, updatedAt))

// Pending and running runs count as active.
constexpr bool isActive(ExecutionStatus status) {
    return status == ExecutionStatus::pending || status == ExecutionStatus::running;
}

} // namespace torvane::contracts
