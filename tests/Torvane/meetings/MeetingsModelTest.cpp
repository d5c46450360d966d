// The meeting record and the meetings list: lengths and titles, the runtime's records, the list
// joining recorded meetings, the local one and the offer, unread notes, transcripts and their
// new lines, and the Home's items from offer to recorded meeting.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/suggestions/SuggestionsModel.h"
#include "tests/Torvane/meetings/MeetingsHarness.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::meetings;
using namespace torvane::meetings::testing;
using contracts::MeetingNotes;

namespace {

Instant at(std::int64_t seconds) {
    return Instant(std::chrono::seconds(seconds));
}

contracts::RecordedMeeting recorded(std::string id, std::int64_t startMs, std::int64_t endMs,
                                    std::optional<MeetingNotes> notes = std::nullopt) {
    contracts::RecordedMeeting r;
    r.recordingId = std::move(id);
    r.startedAtMs = startMs;
    r.endedAtMs = endMs;
    r.notes = notes;
    return r;
}

std::string snapshotEvent(const std::vector<contracts::RecordedMeeting>& meetings) {
    return R"({"type":"meetings.updated","snapshot":)" +
           runtime::JSONValue::encode(contracts::MeetingsSnapshot{meetings}).text() + "}";
}

std::string updateEvent(const std::string& id, const std::vector<std::string>& lines) {
    return R"({"type":"meeting.updated","update":)" +
           runtime::JSONValue::encode(contracts::MeetingUpdate{id, lines}).text() + "}";
}

std::vector<std::string> ids(const std::vector<Meeting>& list) {
    std::vector<std::string> out;
    for (const auto& m : list) {
        out.push_back(m.id + (m.isOffer ? "?" : m.endedAt ? "" : "*"));
    }
    return out;
}

} // namespace

TEST(Meeting, LengthsRoundToWholeMinutesOfAtLeastOneAndNameTheTitles) {
    struct Case {
        std::int64_t seconds;
        long minutes;
    };
    const Case cases[] = {{29, 1}, {30, 1}, {89, 1}, {90, 2}, {149, 2}, {150, 3}, {-300, 1}};
    for (const auto& c : cases) {
        Meeting m;
        m.startedAt = at(1000);
        m.endedAt = at(1000 + c.seconds);
        EXPECT_EQ(m.minutes(), c.minutes) << c.seconds << " s";
    }
    Meeting ended;
    ended.startedAt = at(0);
    ended.endedAt = at(120);
    EXPECT_EQ(ended.title(), "Recorded a 2-minute meeting");
    EXPECT_EQ(ended.historyTitle(), "2-min meeting");
    Meeting live;
    EXPECT_FALSE(live.minutes());
    EXPECT_EQ(live.title(), "Recording");
    live.isPaused = true;
    EXPECT_EQ(live.title(), "Paused");
    live.isOffer = true;
    EXPECT_EQ(live.title(), "Record meeting") << "an offer, paused or not";
    live.topic = "Planning";
    EXPECT_EQ(live.title(), "Planning");
    EXPECT_EQ(live.historyTitle(), "Planning");
    EXPECT_TRUE(live.isCurrent());
    EXPECT_FALSE(live.isLive());
}

TEST(Meeting, TheRuntimesRecordKeepsItsMillisecondsAndFindsItsNotesState) {
    struct Case {
        std::optional<MeetingNotes> notes;
        std::optional<std::string> summary;
        MeetingNotes shown;
    };
    const Case cases[] = {
        {std::nullopt, "Agreed", MeetingNotes::done},
        {std::nullopt, std::nullopt, MeetingNotes::waiting},
        {MeetingNotes::failed, "Agreed", MeetingNotes::failed},
    };
    for (const auto& c : cases) {
        auto r = recorded("X", 1500, 61'500, c.notes);
        r.summary = c.summary;
        const auto m = Meeting::of(r);
        EXPECT_EQ(m.notes, c.shown);
        EXPECT_EQ(m.startedAt, Instant(std::chrono::milliseconds(1500)));
        EXPECT_TRUE(m.decisions.empty());
        EXPECT_FALSE(m.micMissing || m.transcriptIncomplete || m.isOffer || m.isUnread);
    }
    for (const auto notes : {MeetingNotes::done, MeetingNotes::failed, MeetingNotes::none}) {
        EXPECT_TRUE(Meeting::of(recorded("X", 0, 1, notes)).hasOutcome());
    }
    for (const auto notes : {MeetingNotes::due, MeetingNotes::off, MeetingNotes::waiting}) {
        EXPECT_FALSE(Meeting::of(recorded("X", 0, 1, notes)).hasOutcome());
    }
    // Its Home item: dated by its start, filed under its end.
    const auto item = home::HomeItem::of(Meeting::of(recorded("X", 60'000, 180'000)));
    EXPECT_EQ(item.createdAt, "1970-01-01T00:01:00Z");
    EXPECT_EQ(item.historyDate, Instant(std::chrono::seconds(180)));
    EXPECT_EQ(item.title, "Recorded a 2-minute meeting");
    Meeting live;
    live.startedAt = at(60);
    EXPECT_EQ(home::HomeItem::of(live).historyDate, live.startedAt);
}

TEST(MeetingsModel, TheLocalMeetingFollowsTheRecorderAndGivesWayToTheRecordedOne) {
    // The host refuses the end mark once: until its retry, the host has not listed the meeting.
    MeetingsHarness h(R"({"meetings": {"refuseTranscribe": 1}})");
    auto& model = *h.model;
    h.push(snapshotEvent({recorded("A", 1'000, 61'000)}));
    EXPECT_EQ(ids(model.shown()), std::vector<std::string>{"A"});
    ASSERT_TRUE(h.record(true));
    const auto id = *h.recorder->recordingID();
    ASSERT_TRUE(model.local());
    EXPECT_EQ(model.local()->startedAt, h.recorder->startedAt());
    EXPECT_EQ(model.local()->notes, MeetingNotes::waiting);
    EXPECT_EQ(ids(model.shown()), (std::vector<std::string>{"A", id + "*"}));
    QSignalSpy local(&model, &MeetingsModel::localChanged);
    h.recorder->togglePause();
    h.settle();
    EXPECT_TRUE(model.local()->isPaused);
    h.recorder->togglePause();
    h.settle();
    EXPECT_FALSE(model.local()->isPaused);
    EXPECT_EQ(local.count(), 2);
    // The runtime lists the recording while it still runs: the live one is shown, once.
    h.push(snapshotEvent({recorded("A", 1'000, 61'000), recorded(id, 1'000, 2'000)}));
    EXPECT_EQ(ids(model.shown()), (std::vector<std::string>{"A", id + "*"}));
    h.push(snapshotEvent({recorded("A", 1'000, 61'000)}));
    h.pass(60);
    h.recorder->stop("user");
    h.settle();
    ASSERT_TRUE(model.local()->endedAt);
    EXPECT_EQ(*model.local()->endedAt, h.recorder->currentTime());
    // Ended and not listed yet: shown after the recorded ones.
    EXPECT_EQ(ids(model.shown()), (std::vector<std::string>{"A", id}));
    EXPECT_EQ(model.shown()[1].endedAt, model.local()->endedAt);
    // The retry goes through: the host's record takes its place.
    h.pass(1.5);
    ASSERT_TRUE(h.waitFor("meeting.transcribe", 2));
    h.settle();
    EXPECT_EQ(ids(model.shown()), std::vector<std::string>{id});
    EXPECT_EQ(model.shown()[0], model.recorded()[0]);
}

TEST(MeetingsModel, TheOfferStartsWithTheCallOrTheLatestEndDuringIt) {
    MeetingsHarness h;
    auto& model = *h.model;
    EXPECT_TRUE(model.shown().empty());
    h.startCall();
    const auto since = *h.recorder->call().activeSince();
    auto offer = model.offer();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->startedAt, since);
    EXPECT_EQ(offer->id, h.recorder->nextRecordingID());
    EXPECT_TRUE(offer->isOffer);
    const auto ms = [&](std::chrono::seconds offset) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   (since + offset).time_since_epoch())
            .count();
    };
    h.push(
        snapshotEvent({recorded("early", ms(-std::chrono::hours(2)), ms(-std::chrono::hours(1)))}));
    EXPECT_EQ(model.offer()->startedAt, since) << "ended before the call";
    h.push(snapshotEvent(
        {recorded("during", ms(std::chrono::seconds(-30)), ms(std::chrono::seconds(20)))}));
    EXPECT_EQ(model.offer()->startedAt, since + std::chrono::seconds(20));
    h.defaults.set(MeetingRecorder::promptsEnabledKey, false);
    EXPECT_FALSE(model.offer());
    h.defaults.remove(MeetingRecorder::promptsEnabledKey);
    // A recording during the call has no offer; its stop makes a new one, after it.
    ASSERT_TRUE(h.record(false));
    EXPECT_FALSE(model.offer());
    h.pass(30);
    h.recorder->stop("user");
    h.settle();
    ASSERT_TRUE(model.offer());
    // The latest end: the local meeting's, or the host's record of it (the host's own clock).
    ASSERT_EQ(model.recorded().size(), 1u);
    EXPECT_EQ(model.offer()->startedAt,
              std::max(*model.local()->endedAt, *model.recorded()[0].endedAt));
    EXPECT_GE(model.offer()->startedAt, *model.local()->endedAt);
    EXPECT_EQ(model.offer()->id, h.recorder->nextRecordingID());
    EXPECT_EQ(ids(model.shown()).back(), h.recorder->nextRecordingID() + "?");
    h.endCall();
    EXPECT_FALSE(model.offer());
}

TEST(MeetingsModel, NotesThatCameWhileWatchingAreUnreadUntilOpened) {
    MeetingsHarness h;
    auto& model = *h.model;
    h.push(snapshotEvent({recorded("X", 0, 1, MeetingNotes::waiting),
                          recorded("Y", 0, 1, MeetingNotes::done),
                          recorded("Z", 0, 1, MeetingNotes::waiting)}));
    EXPECT_TRUE(model.unread().empty()) << "first seen with an outcome";
    QSignalSpy recordedSpy(&model, &MeetingsModel::recordedChanged);
    h.push(snapshotEvent({recorded("X", 0, 1, MeetingNotes::done),
                          recorded("Y", 0, 1, MeetingNotes::failed),
                          recorded("Z", 0, 1, MeetingNotes::due)}));
    EXPECT_EQ(model.unread(), std::set<std::string>{"X"});
    EXPECT_TRUE(model.shown()[0].isUnread);
    EXPECT_FALSE(model.recorded()[0].isUnread) << "only the shown copy says so";
    h.push(snapshotEvent({recorded("X", 0, 1, MeetingNotes::done),
                          recorded("Y", 0, 1, MeetingNotes::failed),
                          recorded("Z", 0, 1, MeetingNotes::due)}));
    EXPECT_EQ(recordedSpy.count(), 1) << "an equal snapshot notifies nobody";
    model.markRead("X");
    EXPECT_FALSE(model.shown()[0].isUnread);
}

TEST(MeetingsModel, OnlyTheRecordingsNewTranscriptLinesCountAsItsLife) {
    MeetingsHarness h;
    auto& r = *h.recorder;
    std::size_t asked = 0;
    r.askStillGoing = [&](const std::string&) {
        ++asked;
        return true;
    };
    ASSERT_TRUE(h.record(true));
    const auto id = *r.recordingID();
    h.push(updateEvent(id, {"one two three four five", "six seven eight nine ten", "eleven"}));
    h.pass(935, 1.0);
    ASSERT_EQ(asked, 1u) << int(r.state()) << " " << h.received("meeting.transcribe");
    ASSERT_TRUE(r.stillGoingAskedAt());
    // Five lines over the three held: the last two (nine words) are new, and no sign of life.
    h.push(updateEvent(id, {"one two three four five", "six seven eight nine ten", "eleven",
                            "[10:00:00] mic: one two three four", "five six seven eight nine"}));
    EXPECT_TRUE(r.stillGoingAskedAt());
    EXPECT_EQ(h.model->transcripts().at(id).size(), 5u);
    // Another recording's lines are stored and never counted.
    h.push(updateEvent("other", {"a b c d e f g h i j k l"}));
    EXPECT_TRUE(r.stillGoingAskedAt());
    EXPECT_EQ(h.model->transcripts().at("other").size(), 1u);
}

TEST(MeetingsModel, AMeetingThatJustEndedMayStillBeRecordingElsewhere) {
    MeetingsHarness h;
    const auto ended = Meeting::of(recorded("E", 0, 100'000));
    struct Case {
        double after;
        bool may;
    };
    for (const auto& c : {Case{119, true}, Case{120, false}, Case{-30, true}}) {
        EXPECT_EQ(
            h.model->mayBeRecordingElsewhere(
                ended, Instant(std::chrono::milliseconds(100'000 + std::int64_t(c.after * 1000)))),
            c.may)
            << c.after;
    }
    Meeting live;
    EXPECT_FALSE(h.model->mayBeRecordingElsewhere(live, at(0)));
    ASSERT_TRUE(h.record(true));
    h.recorder->stop("user");
    h.settle();
    EXPECT_FALSE(h.model->mayBeRecordingElsewhere(*h.model->local(), h.recorder->currentTime()))
        << "recorded here";
}

TEST(MeetingsModel, TranscriptsAreLoadedOnceAndKeptByTheirOwnID) {
    MeetingsHarness h(R"({"methods": {"meeting.get": [{"respond": {"result":
        {"recordingId": "T2", "transcript": ["[10:00:00] mic: hello"]}}}]}})");
    auto& model = *h.model;
    ASSERT_FALSE(await(model.loadTranscript("T1")).error);
    EXPECT_EQ(h.received("meeting.get"), 1u);
    EXPECT_FALSE(model.transcripts().count("T1"));
    EXPECT_EQ(model.transcripts().at("T2").size(), 1u) << "stored under the reply's id";
    ASSERT_FALSE(await(model.loadTranscript("T2")).error);
    EXPECT_EQ(h.received("meeting.get"), 1u) << "held already";
    QSignalSpy unread(&model, &MeetingsModel::unreadChanged);
    model.reset();
    EXPECT_TRUE(model.transcripts().empty());
    EXPECT_EQ(unread.count(), 0) << "already empty";
}

// A meeting's transcript is asked for once: by two views that open it while the answer is on
// its way (a page attaches both when it gets the meetings and when it gets its id), and not again
// after an answer of none. A failed ask is asked again.
TEST(MeetingsModel, ATranscriptIsAskedForOnceWhoeverOpensItAndAFailureIsAskedAgain) {
    MeetingsHarness h(R"({"sequence": {"meeting.get": [
        [{"respond": {"ok": false, "error": "not now"}}], [{"respond": {"result": null}}]]}})");
    auto& model = *h.model;
    ASSERT_FALSE(await(model.loadTranscript("A")).error);
    EXPECT_EQ(h.received("meeting.get"), 1u);
    auto first = model.loadTranscript("A");
    auto second = model.loadTranscript("A");
    ASSERT_FALSE(await(std::move(first)).error);
    ASSERT_FALSE(await(std::move(second)).error);
    ASSERT_FALSE(await(model.loadTranscript("A")).error);
    h.settle();
    EXPECT_EQ(h.received("meeting.get"), 2u) << "the failure asked again, then once";
    EXPECT_FALSE(model.transcripts().count("A"));
}

TEST(MeetingsModel, TheHomeListsTheOfferTheLiveMeetingAndThenTheRecordedOne) {
    MeetingsHarness h;
    chat::ChatModel chats(*h.client, h.analytics,
                          chat::ChatModel::Dependencies{&h.clock, h.continuous});
    runs::ExecutionsModel executions(*h.client, h.analytics);
    suggestions::SuggestionsModel feed(*h.client, h.analytics);
    home::HomeModel::Dependencies deps{h.continuous, &h.clock, {}};
    deps.meetings = h.model.get();
    home::HomeModel homeModel(chats, feed, executions, h.analytics, deps);
    auto titles = [&] {
        std::vector<std::string> out;
        for (const auto& item : homeModel.items()) {
            out.push_back(item.title);
        }
        return out;
    };
    EXPECT_TRUE(titles().empty());
    h.startCall();
    EXPECT_EQ(titles(), std::vector<std::string>{"Record meeting"});
    const auto offered = homeModel.items()[0].id;
    ASSERT_TRUE(h.record(false));
    EXPECT_EQ(titles(), std::vector<std::string>{"Recording"});
    EXPECT_EQ(homeModel.items()[0].id, offered) << "the offer's item became the live meeting";
    h.pass(120);
    h.recorder->stop("user");
    h.endCall();
    ASSERT_TRUE(h.waitFor("meeting.transcribe", 1));
    h.settle();
    ASSERT_EQ(homeModel.items().size(), 1u);
    EXPECT_TRUE(homeModel.items()[0].meeting->endedAt);
    EXPECT_FALSE(homeModel.items()[0].meeting->isLive());
    EXPECT_EQ(homeModel.items()[0].id, offered);
    EXPECT_EQ(h.model->recorded().size(), 1u) << "the host listed it";
}
