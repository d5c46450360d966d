#include "Torvane/meetings/MeetingsModel.h"

#include "Torvane/meetings/MeetingRecorder.h"
#include "Torvane/runtime/RuntimeCalls.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace torvane::meetings {

namespace {

Instant fromMilliseconds(std::int64_t ms) {
    return Instant(std::chrono::microseconds(ms * 1000));
}

} // namespace

Meeting Meeting::of(const contracts::RecordedMeeting& r) {
    Meeting m;
    m.id = r.recordingId;
    m.startedAt = fromMilliseconds(r.startedAtMs);
    m.endedAt = fromMilliseconds(r.endedAtMs);
    m.topic = r.topic;
    m.summary = r.summary;
    m.decisions = r.decisions.value_or(std::vector<std::string>{});
    m.actionItems = r.actionItems.value_or(std::vector<std::string>{});
    m.openQuestions = r.openQuestions.value_or(std::vector<std::string>{});
    m.related = r.related.value_or(std::vector<std::string>{});
    m.notes = r.notesInEffect();
    m.notesError = r.notesError;
    m.transcriptIncomplete = r.transcriptIncomplete.value_or(false);
    m.micMissing = r.micMissing.value_or(false);
    return m;
}

std::optional<long> Meeting::minutes() const {
    if (!endedAt) {
        return std::nullopt;
    }
    const double length = std::chrono::duration<double>(*endedAt - startedAt).count();
    return std::max(1L, std::lround(length / 60.0));
}

std::string Meeting::title() const {
    if (topic) {
        return *topic;
    }
    if (!endedAt) {
        return isOffer ? "Record meeting" : isPaused ? "Paused" : "Recording";
    }
    return "Recorded a " + std::to_string(*minutes()) + "-minute meeting";
}

std::string Meeting::historyTitle() const {
    if (topic) {
        return *topic;
    }
    if (!endedAt) {
        return title();
    }
    return std::to_string(*minutes()) + "-min meeting";
}

MeetingsModel::MeetingsModel(MeetingRecorder& recorder, runtime::RuntimeClient& runtime,
                             QObject* parent)
    : QObject(parent)
    , recorder_(recorder)
    , runtime_(runtime) {
    QPointer<MeetingsModel> self(this);
    recorder_.onChange = [self] {
        if (self) {
            self->recorderChanged();
        }
    };
    // What `shown` and `offer` read of the recorder and the call.
    for (auto signal :
         {&MeetingRecorder::stateChanged, &MeetingRecorder::recordingChanged,
          &MeetingRecorder::nextRecordingIDChanged, &MeetingRecorder::canRecordChanged}) {
        connect(&recorder_, signal, this, &MeetingsModel::changeShown);
    }
    connect(&recorder_.call(), &CallDetector::activeSinceChanged, this,
            &MeetingsModel::changeShown);
}

void MeetingsModel::changeShown() {
    shownStale_ = true;
    emit shownChanged();
}

MeetingsModel::~MeetingsModel() = default;

void MeetingsModel::recorderChanged() {
    const auto state = recorder_.state();
    if (state == MeetingRecorder::State::idle) {
        if (local_ && !local_->endedAt && !local_->isOffer) {
            local_->endedAt = recorder_.currentTime();
            emit localChanged();
            changeShown();
        }
        return;
    }
    const auto& recording = recorder_.recording();
    if (!recording) {
        return;
    }
    Meeting live;
    live.id = recording->id;
    live.startedAt = recording->startedAt;
    live.isPaused = state == MeetingRecorder::State::paused;
    setLocal(std::move(live));
}

std::optional<Meeting> MeetingsModel::offer() const {
    if (!recorder_.canRecord()) {
        return std::nullopt;
    }
    const auto& since = recorder_.call().activeSince();
    if (!since) {
        return std::nullopt;
    }
    std::optional<Instant> lastEnd;
    auto consider = [&](const std::optional<Instant>& end) {
        if (end && (!lastEnd || *end > *lastEnd)) {
            lastEnd = end;
        }
    };
    if (local_) {
        consider(local_->endedAt);
    }
    for (const auto& m : recorded_) {
        consider(m.endedAt);
    }
    Meeting offer;
    offer.id = recorder_.nextRecordingID();
    offer.startedAt = lastEnd && *lastEnd >= *since ? *lastEnd : *since;
    offer.isOffer = true;
    return offer;
}

std::vector<Meeting> MeetingsModel::shown() const {
    std::vector<Meeting> out;
    for (const auto& m : *shownList()) {
        out.push_back(*m);
    }
    return out;
}

std::shared_ptr<const MeetingsModel::MeetingList> MeetingsModel::shownList() const {
    if (shownStale_ || !shownList_) {
        auto next = makeShownList();
        const auto same = [](const SharedMeeting& a, const SharedMeeting& b) {
            return a == b || *a == *b;
        };
        if (!shownList_ ||
            !std::equal(next->begin(), next->end(), shownList_->begin(), shownList_->end(), same)) {
            shownList_ = std::move(next);
        }
        shownStale_ = false;
    }
    return shownList_;
}

std::shared_ptr<const MeetingsModel::MeetingList> MeetingsModel::makeShownList() const {
    std::optional<Meeting> local;
    if (local_) {
        if (!local_->endedAt && !local_->isOffer) {
            local = local_;
        } else if (std::none_of(recorded_.begin(), recorded_.end(),
                                [&](const Meeting& m) { return m.id == local_->id; })) {
            local = local_;
        }
    }
    auto out = std::make_shared<MeetingList>();
    out->reserve(recorded_.size() + 2);
    recordedUnread_.resize(recorded_.size());
    for (std::size_t i = 0; i < recorded_.size(); ++i) {
        const auto& m = recorded_[i];
        if (local && m.id == local->id) {
            continue;
        }
        if (!unread_.count(m.id)) {
            out->push_back(recordedRead_[i]);
            continue;
        }
        if (!recordedUnread_[i]) {
            auto unread = std::make_shared<Meeting>(m);
            unread->isUnread = true;
            recordedUnread_[i] = std::move(unread);
        }
        out->push_back(recordedUnread_[i]);
    }
    if (local) {
        out->push_back(std::make_shared<const Meeting>(std::move(*local)));
    }
    if (auto o = offer()) {
        out->push_back(std::make_shared<const Meeting>(std::move(*o)));
    }
    return out;
}

void MeetingsModel::markRead(const std::string& id) {
    unread_.erase(id);
    emit unreadChanged();
    changeShown();
}

bool MeetingsModel::mayBeRecordingElsewhere(const Meeting& meeting, Instant at) const {
    if (local_ && local_->id == meeting.id) {
        return false;
    }
    if (!meeting.endedAt) {
        return false;
    }
    return std::chrono::duration<double>(at - *meeting.endedAt).count() < elsewhereWindow;
}

identity::AppTask<void> MeetingsModel::loadTranscript(std::string recordingID) {
    if (transcripts_.count(recordingID) || !transcriptAsks_.insert(recordingID).second) {
        co_return;
    }
    QPointer<MeetingsModel> self(this);
    try {
        auto got = runtime::RuntimeCalls::meetingGet(runtime_,
                                                     contracts::MeetingIDParameters{recordingID});
        auto update = co_await got;
        if (self && update) {
            self->setTranscript(update->recordingId, update->transcript);
        }
    } catch (...) {
        // Dropped: the link has reported it, and the page asks again when shown again.
        if (self) {
            self->transcriptAsks_.erase(recordingID);
        }
    }
}

void MeetingsModel::apply(const runtime::RuntimeEvent& event) {
    if (const auto* updated =
            std::get_if<runtime::RuntimeEvent::MeetingUpdated>(&event.payload())) {
        const auto& update = updated->update;
        if (const auto& recording = recorder_.recording();
            recording && recording->id == update.recordingId) {
            const auto held = transcripts_.find(update.recordingId);
            const std::size_t known = held == transcripts_.end() ? 0 : held->second.size();
            const std::size_t k = std::min(known, update.transcript.size());
            recorder_.transcribed(std::vector<std::string>(
                update.transcript.begin() + std::ptrdiff_t(k), update.transcript.end()));
        }
        setTranscript(update.recordingId, update.transcript);
        return;
    }
    if (const auto* listed =
            std::get_if<runtime::RuntimeEvent::MeetingsUpdated>(&event.payload())) {
        // The records as they were (shared, so they outlive the change).
        std::map<std::string, SharedMeeting> previous;
        for (const auto& m : recordedRead_) {
            previous[m->id] = m;
        }
        std::vector<Meeting> next;
        next.reserve(listed->snapshot.meetings.size());
        for (const auto& r : listed->snapshot.meetings) {
            next.push_back(Meeting::of(r));
        }
        setRecorded(std::move(next));
        for (const auto& m : recorded_) {
            const auto was = previous.find(m.id);
            if (m.hasOutcome() && was != previous.end() && !was->second->hasOutcome()) {
                unread_.insert(m.id);
                emit unreadChanged();
                changeShown();
            }
        }
    }
}

void MeetingsModel::reset() {
    setUnread({});
    setRecorded({});
    setLocal(std::nullopt);
    setTranscripts({});
    transcriptAsks_.clear();
}

void MeetingsModel::setRecorded(std::vector<Meeting> value) {
    if (recorded_ == value) {
        return;
    }
    recorded_ = std::move(value);
    // A meeting that stayed as it was keeps its shared record.
    std::map<std::string_view, SharedMeeting> kept;
    for (const auto& m : recordedRead_) {
        kept.emplace(m->id, m);
    }
    std::vector<SharedMeeting> read;
    read.reserve(recorded_.size());
    for (const auto& m : recorded_) {
        const auto was = kept.find(m.id);
        read.push_back(was != kept.end() && *was->second == m ? was->second
                                                              : std::make_shared<const Meeting>(m));
    }
    recordedRead_ = std::move(read);
    recordedUnread_.clear();
    emit recordedChanged();
    changeShown();
}

void MeetingsModel::setLocal(std::optional<Meeting> value) {
    if (local_ == value) {
        return;
    }
    local_ = std::move(value);
    emit localChanged();
    changeShown();
}

void MeetingsModel::setUnread(std::set<std::string> value) {
    if (unread_ == value) {
        return;
    }
    unread_ = std::move(value);
    emit unreadChanged();
    changeShown();
}

void MeetingsModel::setTranscripts(std::map<std::string, std::vector<std::string>> value) {
    if (transcripts_ == value) {
        return;
    }
    transcripts_ = std::move(value);
    emit transcriptsChanged();
}

void MeetingsModel::setTranscript(const std::string& id, std::vector<std::string> lines) {
    transcripts_[id] = std::move(lines);
    emit transcriptsChanged();
}

} // namespace torvane::meetings

#include "moc_MeetingsModel.cpp"
