#pragma once
// The meetings as the app lists them: the recorded meetings the runtime reports
// ("meetings.updated"), the meeting this machine records (live, paused, and ended until the runtime
// lists it), and the offer to record a call that is going on; with the meetings whose notes came
// while the app watched and that the user has not opened since, and each meeting's transcript
// lines.
//
// `shown` and `offer` are worked out on every read from the stored meetings, the recorder and
// the call detector; `shownChanged` tells whenever anything they read changed (this model's
// meetings, the recorder's state, recording and next id, the call's start), so a reader that
// keeps what it built from them (the Home) knows when to read again. Stored fields notify only
// on a real change, except the in-place changes the model makes (an unread id added or removed,
// a transcript set, the local meeting's end), which always notify. GUI thread only.

#include "Torvane/contracts/MeetingRecords.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/messages/Timestamp.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeEvent.h"

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace torvane::meetings {

using Instant = messages::Instant;

class MeetingRecorder;

// One meeting as the app shows it: recorded (the runtime's, with an end), the one this machine
// records (live or paused, no end until it stops), or the offer to record a call.
struct Meeting {
    std::string id;
    Instant startedAt{};
    std::optional<Instant> endedAt;
    bool isPaused = false;
    std::optional<std::string> topic;
    std::optional<std::string> summary;
    std::vector<std::string> decisions;
    std::vector<std::string> actionItems;
    std::vector<std::string> openQuestions;
    std::vector<std::string> related;
    contracts::MeetingNotes notes = contracts::MeetingNotes::waiting;
    std::optional<std::string> notesError;
    bool transcriptIncomplete = false;
    bool micMissing = false;
    bool isOffer = false;
    bool isUnread = false;

    // The runtime's record: its times from milliseconds, lists absent as empty, notes "done"
    // with a summary and "waiting" without one when the record names none.
    static Meeting of(const contracts::RecordedMeeting& recorded);

    bool isLive() const { return !endedAt && !isOffer; }
    bool isCurrent() const { return isOffer || !endedAt; }
    bool hasOutcome() const { return contracts::isFinal(notes); }
    // Whole minutes, at least one; none while it has not ended.
    std::optional<long> minutes() const;
    // "Record meeting", "Recording", "Paused", or "Recorded a N-minute meeting"; its topic when
    // it has one.
    std::string title() const;
    // The short form: "N-min meeting" once ended.
    std::string historyTitle() const;

    friend bool operator==(const Meeting&, const Meeting&) = default;
};

class MeetingsModel : public QObject {
    Q_OBJECT

public:
    // How long after a meeting's end it may still be recorded on another machine of the user's.
    static constexpr double elsewhereWindow = 120.0;

    MeetingsModel(MeetingRecorder& recorder, runtime::RuntimeClient& runtime,
                  QObject* parent = nullptr);
    ~MeetingsModel() override;

    // Takes "meeting.updated" and "meetings.updated"; every other event is ignored.
    void apply(const runtime::RuntimeEvent& event);
    void reset();

    using SharedMeeting = std::shared_ptr<const Meeting>;
    using MeetingList = std::vector<SharedMeeting>;
    // The recorded meetings, then the local one, then the offer.
    std::vector<Meeting> shown() const;
    // The same, shared: made again only after a change, and kept as it was when it shows the
    // same, so a reader compares lists by address; a recorded meeting keeps its record while it
    // stays as it is.
    std::shared_ptr<const MeetingList> shownList() const;
    std::optional<Meeting> offer() const;
    void markRead(const std::string& id);
    // A meeting that ended moments ago (less than two minutes before `at`) may still be
    // recording elsewhere; never the one recorded here.
    bool mayBeRecordingElsewhere(const Meeting& meeting, Instant at) const;
    // Asks the runtime for a transcript not held or asked for yet: once per meeting, however
    // many views open it while the answer is on its way, and an answer of none is kept as
    // such. A failure is dropped, and the next opening asks again.
    identity::AppTask<void> loadTranscript(std::string recordingID);

    const std::map<std::string, std::vector<std::string>>& transcripts() const {
        return transcripts_;
    }
    MeetingRecorder& recorder() const { return recorder_; }
    const std::vector<Meeting>& recorded() const { return recorded_; }
    const std::optional<Meeting>& local() const { return local_; }
    const std::set<std::string>& unread() const { return unread_; }

signals:
    void shownChanged();
    void recordedChanged();
    void localChanged();
    void unreadChanged();
    void transcriptsChanged();

private:
    void recorderChanged();
    // What `shown` reads changed.
    void changeShown();
    std::shared_ptr<const MeetingList> makeShownList() const;
    void setRecorded(std::vector<Meeting> value);
    void setLocal(std::optional<Meeting> value);
    void setUnread(std::set<std::string> value);
    void setTranscripts(std::map<std::string, std::vector<std::string>> value);
    void setTranscript(const std::string& id, std::vector<std::string> lines);

    MeetingRecorder& recorder_;
    runtime::RuntimeClient& runtime_;
    std::vector<Meeting> recorded_;
    // Each recorded meeting shared, as read and (made when first needed) as unread.
    std::vector<SharedMeeting> recordedRead_;
    mutable std::vector<SharedMeeting> recordedUnread_;
    mutable std::shared_ptr<const MeetingList> shownList_;
    mutable bool shownStale_ = true;
    std::optional<Meeting> local_;
    std::set<std::string> unread_;
    std::map<std::string, std::vector<std::string>> transcripts_;
    // The transcripts asked for that did not fail: on their way, or answered.
    std::set<std::string> transcriptAsks_;
};

} // namespace torvane::meetings
