#include "Torvane/contracts/MeetingRecords.h"

#include "Torvane/contracts/RecordCoding.h"

namespace torvane::contracts {

TORVANE_DEFINE_RECORD(MeetingAudio)
TORVANE_DEFINE_RECORD(MeetingTranscribeParameters)
TORVANE_DEFINE_RECORD(MeetingIDParameters)
TORVANE_DEFINE_RECORD(MeetingUpdate)
TORVANE_DEFINE_RECORD(RecordedMeeting)
TORVANE_DEFINE_RECORD(MeetingsSnapshot)

MeetingNotes RecordedMeeting::notesInEffect() const {
    if (notes) {
        return *notes;
    }
    return summary ? MeetingNotes::done : MeetingNotes::waiting;
}

} // namespace torvane::contracts
