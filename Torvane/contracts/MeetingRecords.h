#pragma once
// Recorded meetings: audio sent for transcription, transcripts, and the meetings with their notes.
// Times are integers of milliseconds.

#include "Torvane/contracts/JsonCoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::contracts {

// One chunk of recorded audio; times in milliseconds.
struct MeetingAudio {
    // The whole chunk file (AAC in MPEG-4), Base64 with padding and no line breaks
    std::string audio;
    std::int64_t durationMs = 0;
    // Milliseconds since 1970-01-01 UTC
    std::int64_t startedAtMs = 0;

    friend bool operator==(const MeetingAudio&, const MeetingAudio&);
};
TORVANE_DESCRIBE_RECORD(MeetingAudio, (audio, durationMs, startedAtMs))

// Parameters of "meeting.transcribe": one request of one recording. A request sent again
// after a failure is the very same record.
struct MeetingTranscribeParameters {
    std::optional<std::string> chunkId{};
    // True on a recording's last request; never written false
    std::optional<bool> ends{};
    std::optional<bool> inPerson{};
    std::optional<MeetingAudio> mic{};
    std::optional<bool> micUnreadable{};
    std::optional<std::int64_t> missingEndedAtMs{};
    std::optional<std::int64_t> missingStartedAtMs{};
    std::optional<bool> partial{};
    std::string recordingId;
    std::optional<std::int64_t> sequence{};
    std::optional<MeetingAudio> system{};

    friend bool operator==(const MeetingTranscribeParameters&, const MeetingTranscribeParameters&);
};
TORVANE_DESCRIBE_RECORD(MeetingTranscribeParameters,
                        (chunkId, ends, inPerson, mic, micUnreadable, missingEndedAtMs,
                         missingStartedAtMs, partial, recordingId, sequence, system))

// Parameters of "meeting.get" and "meeting.notes.make".
struct MeetingIDParameters {
    std::string recordingId;

    friend bool operator==(const MeetingIDParameters&, const MeetingIDParameters&);
};
TORVANE_DESCRIBE_RECORD(MeetingIDParameters, (recordingId))

// A recording's transcript so far: result of "meeting.get", payload of "meeting.updated".
struct MeetingUpdate {
    std::string recordingId;
    std::vector<std::string> transcript;

    friend bool operator==(const MeetingUpdate&, const MeetingUpdate&);
};
TORVANE_DESCRIBE_RECORD(MeetingUpdate, (recordingId, transcript))

// State of a meeting's notes; "none" and "off" are states of their own, not absences.
enum class MeetingNotes { done, due, failed, none, off, waiting };
template <>
struct EnumTable<MeetingNotes> {
    static constexpr std::string_view name = "MeetingNotes";
    static constexpr EnumEntry<MeetingNotes> entries[] = {
        {MeetingNotes::done, "done"},     {MeetingNotes::due, "due"},
        {MeetingNotes::failed, "failed"}, {MeetingNotes::none, "none"},
        {MeetingNotes::off, "off"},       {MeetingNotes::waiting, "waiting"},
    };
};

// One recorded meeting and its notes; times in milliseconds since 1970-01-01 UTC.
struct RecordedMeeting {
    std::optional<std::vector<std::string>> actionItems{};
    std::optional<std::vector<std::string>> decisions{};
    std::int64_t endedAtMs = 0;
    std::optional<bool> micMissing{};
    std::optional<MeetingNotes> notes{};
    std::optional<std::string> notesError{};
    std::optional<std::vector<std::string>> openQuestions{};
    std::string recordingId;
    std::optional<std::vector<std::string>> related{};
    std::int64_t startedAtMs = 0;
    std::optional<std::string> summary{};
    std::optional<std::string> topic{};
    std::optional<bool> transcriptIncomplete{};

    // The notes' state as shown: `notes` when present, else "done" with a summary and
    // "waiting" without one. The record itself keeps `notes` absent.
    MeetingNotes notesInEffect() const;

    friend bool operator==(const RecordedMeeting&, const RecordedMeeting&);
};
TORVANE_DESCRIBE_RECORD(RecordedMeeting, (actionItems, decisions, endedAtMs, micMissing, notes,
                                          notesError, openQuestions, recordingId, related,
                                          startedAtMs, summary, topic, transcriptIncomplete))

// All recorded meetings: payload of "meetings.updated".
struct MeetingsSnapshot {
    std::vector<RecordedMeeting> meetings;

    friend bool operator==(const MeetingsSnapshot&, const MeetingsSnapshot&);
};
TORVANE_DESCRIBE_RECORD(MeetingsSnapshot, (meetings))

// "done", "failed" and "none" are final states of a meeting's notes.
constexpr bool isFinal(MeetingNotes notes) {
    return notes == MeetingNotes::done || notes == MeetingNotes::failed ||
           notes == MeetingNotes::none;
}

} // namespace torvane::contracts
