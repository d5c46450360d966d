// The meeting recorder through the real link to the stand-in host, recording from the simulated
// sound server with time moved by hand: its state and the offer, starting, pausing and
// stopping, what reaches the host and in which order, retries and the gap report, the notes,
// the call's changes, the microphone gate, the still-going question and the silence end, and
// the end of a recording at quit.

#include "tests/Torvane/meetings/MeetingsHarness.h"

#include <QByteArray>
#include <QRegularExpression>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>

using namespace torvane;
using namespace torvane::meetings;
using namespace torvane::meetings::testing;
using State = MeetingRecorder::State;

namespace {

std::vector<std::string> reasons(MeetingsHarness& h) {
    std::vector<std::string> out;
    for (const auto& p : h.recorded("meeting_recording_stopped")) {
        out.push_back(std::string(p.at("reason").as_string()));
    }
    return out;
}

} // namespace

TEST(MeetingRecorder, ANewRecorderIsIdleAndOffersOnlyDuringACallWithPromptsOn) {
    MeetingsHarness h;
    auto& r = *h.recorder;
    EXPECT_EQ(r.state(), State::idle);
    EXPECT_FALSE(r.recording());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                    .match(QString::fromStdString(r.nextRecordingID()))
                    .hasMatch())
        << r.nextRecordingID();
    EXPECT_FALSE(r.muted());
    EXPECT_TRUE(r.unsent().empty());
    EXPECT_FALSE(r.canRecord()) << "no call";
    EXPECT_FALSE(r.accessMessage()) << "the simulated server has a microphone";

    h.startCall();
    ASSERT_TRUE(r.call().isActive());
    EXPECT_TRUE(r.canRecord()) << "the setting is absent: on";
    h.defaults.set(MeetingRecorder::promptsEnabledKey, false);
    EXPECT_FALSE(r.canRecord());
    h.defaults.set(MeetingRecorder::promptsEnabledKey, true);
    EXPECT_TRUE(r.offersRecording());
    const auto offered = r.nextRecordingID();

    // A start renews the next id; the recording carries the one offered.
    ASSERT_TRUE(h.record(false));
    EXPECT_EQ(r.state(), State::recording);
    EXPECT_EQ(r.recordingID(), offered);
    EXPECT_NE(r.nextRecordingID(), offered);
    EXPECT_FALSE(r.canRecord());
    const auto started = h.recorded("meeting_recording_started");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].at("meetingApp"), "Zoom");
    EXPECT_EQ(started[0].at("resumed"), false);
    EXPECT_EQ(started[0].at("recordingId"), offered.c_str());

    // The user stops during the call: the offer keeps away for the rest of it.
    r.stop("user");
    h.settle();
    EXPECT_EQ(r.state(), State::idle);
    EXPECT_TRUE(r.stoppedThisCall());
    EXPECT_TRUE(r.canRecord());
    EXPECT_FALSE(r.offersRecording());
    h.endCall();
    EXPECT_FALSE(r.stoppedThisCall()) << "the call ended";
}

TEST(MeetingRecorder, StartsAreRefusedWithoutAMicrophoneACallOrWhileOneRuns) {
    MeetingsHarness h;
    auto& r = *h.recorder;
    EXPECT_FALSE(h.record(false)) << "no call, not in person";
    // Without a microphone the access request opens the sound settings and is counted.
    h.server.edit([](ServerState& s) { s.sources = {{0, "speakers.monitor", true}}; });
    h.settle();
    ASSERT_EQ(r.accessMessage(), "Grant microphone access");
    auto tried = watch(r.startOrRequestAccess(true));
    ASSERT_TRUE(spinUntil([&] { return tried->done; }));
    EXPECT_FALSE(*tried->value);
    EXPECT_EQ(r.accessVersion(), 1);
    EXPECT_EQ(h.soundSettingsOpened, 1);
    h.server.setState(SimulatedSoundServer::basic());
    h.settle();
    EXPECT_FALSE(r.accessMessage());
    // Two starts at once: the second is refused while the first runs.
    auto first = watch(r.start(true));
    auto second = watch(r.start(true));
    ASSERT_TRUE(spinUntil([&] { return first->done && second->done; }));
    EXPECT_TRUE(*first->value);
    EXPECT_FALSE(*second->value);
    auto again = watch(r.start(true));
    ASSERT_TRUE(spinUntil([&] { return again->done; }));
    EXPECT_TRUE(*again->value) << "already recording";
    const auto started = h.recorded("meeting_recording_started");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].at("meetingApp"), "in_person");
}

// A server that can never record (the sound module is missing): the notice says recording is
// unavailable, and a start asks nothing of the sound settings and records nothing.
TEST(MeetingRecorder, WithoutAWayToRecordStartsAreRefusedAndSaySo) {
    MeetingsHarness h;
    auto& r = *h.recorder;
    h.server.setUnavailable("libtorvane-sound.so: cannot open shared object file");
    EXPECT_FALSE(r.recordingAvailable());
    EXPECT_EQ(r.accessMessage(), MeetingRecorder::recordingUnavailable);
    h.startCall();
    auto tried = watch(r.startOrRequestAccess(true));
    ASSERT_TRUE(spinUntil([&] { return tried->done; }));
    EXPECT_FALSE(*tried->value);
    EXPECT_EQ(h.soundSettingsOpened, 0) << "the sound settings cannot help";
    EXPECT_EQ(r.accessVersion(), 0);
    EXPECT_EQ(r.state(), State::idle);
    EXPECT_TRUE(h.recorded("meeting_recording_started").empty());
    EXPECT_TRUE(h.server.opened().empty());
}

TEST(MeetingRecorder, AStopDuringAStartDropsTheCaptureAndRecordsNoStart) {
    MeetingsHarness h;
    auto& r = *h.recorder;
    auto started = watch(r.start(true));
    r.stop("user"); // the capture is still starting on its own thread
    ASSERT_TRUE(spinUntil([&] { return started->done; }));
    h.settle();
    EXPECT_FALSE(*started->value);
    EXPECT_FALSE(r.recording());
    EXPECT_EQ(r.state(), State::idle);
    EXPECT_TRUE(h.recorded("meeting_recording_started").empty());
    EXPECT_EQ(h.chunkFiles(), 0u);
    EXPECT_FALSE(h.microphone()) << "the capture was stopped again";
}

TEST(MeetingRecorder, PausesAndStopsCountOnlyTheRecordedSegments) {
    MeetingsHarness h;
    auto& r = *h.recorder;
    ASSERT_TRUE(h.record(true));
    h.pass(10.2);
    r.togglePause();
    h.settle();
    EXPECT_EQ(r.state(), State::paused);
    EXPECT_EQ(h.recorded("meeting_recording_paused").size(), 1u);
    h.pass(100);
    r.togglePause();
    h.settle();
    ASSERT_EQ(r.state(), State::recording);
    EXPECT_EQ(h.recorded("meeting_recording_started").back().at("resumed"), true);
    h.pass(5.3);
    r.stop("user");
    h.settle();
    const auto stopped = h.recorded("meeting_recording_stopped");
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].at("recordedMs"), 15500);
    EXPECT_EQ(stopped[0].at("reason"), "user");
    EXPECT_FALSE(r.stoppedThisCall()) << "an in-person recording, and no call";
    // Nothing audible was recorded: the stop still sends the end mark, with the next number.
    ASSERT_TRUE(h.waitFor("meeting.transcribe", 1));
    const auto sent = h.transcribed();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("sequence"), 0);
    EXPECT_EQ(sent[0].at("ends"), true);
    EXPECT_EQ(sent[0].at("inPerson"), true);
    EXPECT_TRUE(sent[0].at("audio").as_object().empty());
    h.settle();
    EXPECT_TRUE(r.unsent().empty());
}

TEST(MeetingRecorder, ChunksReachTheHostInOrderWithTheirAudioAndTheFilesGo) {
    MeetingsHarness h;
    auto& r = *h.recorder;
    ASSERT_TRUE(h.record(true));
    const auto mic = h.microphone();
    ASSERT_TRUE(mic);
    // A period with the user speaking, one in silence, one speaking again.
    h.speak(*mic, 3.0);
    h.pass(30);
    ASSERT_TRUE(h.waitFor("meeting.transcribe", 1));
    h.speak(*mic, 3.0, 0.001f);
    h.pass(30);
    h.speak(*mic, 2.0);
    h.pass(30);
    ASSERT_TRUE(h.waitFor("meeting.transcribe", 2));
    r.stop("user");
    ASSERT_TRUE(h.waitFor("meeting.transcribe", 3));
    h.settle();
    const auto sent = h.transcribed();
    ASSERT_EQ(sent.size(), 3u) << "the inaudible period made no request";
    for (std::int64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[std::size_t(i)].at("sequence"), i);
        EXPECT_FALSE(sent[std::size_t(i)].contains("problem"))
            << sent[std::size_t(i)].at("problem").as_string();
    }
    const auto& first = sent[0].at("audio").at("mic").as_object();
    EXPECT_EQ(first.at("brand"), "M4A ");
    EXPECT_EQ(first.at("codec"), "aac");
    EXPECT_EQ(first.at("sampleRate"), 48000);
    EXPECT_EQ(first.at("channels"), 1);
    EXPECT_EQ(first.at("durationMs"), 3000);
    EXPECT_FALSE(sent[0].at("audio").as_object().contains("system"));
    EXPECT_EQ(sent[2].at("ends"), true);
    EXPECT_EQ(h.chunkFiles(), 0u) << "every file was deleted once read";
    // The host told the transcript, and listed the meeting once it ended.
    EXPECT_EQ(h.model->transcripts().at(std::string(sent[0].at("recordingId").as_string())).size(),
              2u);
    ASSERT_EQ(h.model->recorded().size(), 1u);
    EXPECT_EQ(h.model->recorded()[0].notes, contracts::MeetingNotes::waiting);
}

TEST(MeetingRecorder, ARefusingHostIsTriedForTwoMinutesThenToldOfTheGap) {
    MeetingsHarness h(R"({"meetings": {"refuseTranscribe": 100}})");
    auto& r = *h.recorder;
    ASSERT_TRUE(h.record(true));
    r.stop("user");
    h.settle();
    std::vector<double> attempts;
    for (double t = 0; t <= 130; t += 0.5) {
        while (h.received("meeting.transcribe") > attempts.size()) {
            attempts.push_back(t);
        }
        h.pass(0.5, 0.5);
    }
    const std::vector<double> expected = {0, 1, 3, 7, 15, 31, 61, 91};
    ASSERT_EQ(attempts.size(), expected.size() + 1) << "eight attempts and the gap report";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(attempts[i], expected[i], 0.6) << "attempt " << i;
    }
    EXPECT_NEAR(attempts.back(), 91, 0.6) << "the report follows the last failure at once";
    ASSERT_TRUE(r.deliveryError());
    EXPECT_EQ(r.deliveryError()->text,
              "Some meeting audio could not be transcribed. The transcript may be incomplete.");
    EXPECT_TRUE(r.unsent().empty());
    EXPECT_EQ(h.recorded("runtime_call_failed").size(), 9u) << "each failure is reported";
}

TEST(MeetingRecorder, TheGapReportCoversTheAudioTheFailedRequestCarried) {
    contracts::MeetingTranscribeParameters failed;
    failed.chunkId = "C";
    failed.recordingId = "R";
    failed.sequence = 4;
    failed.ends = true;
    failed.mic = contracts::MeetingAudio{"AAAA", 30'000, 1'000'000};
    failed.system = contracts::MeetingAudio{"BBBB", 29'000, 1'000'500};
    const auto report = MeetingRecorder::gapReport(failed);
    EXPECT_EQ(report.missingStartedAtMs, 1'000'000);
    EXPECT_EQ(report.missingEndedAtMs, 1'030'000);
    EXPECT_EQ(report.partial, true);
    EXPECT_FALSE(report.mic || report.system);
    EXPECT_EQ(report.chunkId, "C");
    EXPECT_EQ(report.sequence, 4);
    EXPECT_EQ(report.ends, true);
    failed.mic.reset();
    failed.system.reset();
    const auto empty = MeetingRecorder::gapReport(failed);
    EXPECT_FALSE(empty.missingStartedAtMs || empty.missingEndedAtMs || empty.partial);
}

TEST(MeetingRecorder, AChunksRequestIsItsRecordWithEachFileWholeInBase64) {
    QTemporaryDir dir;
    const auto write = [&](const char* name, const std::string& bytes) {
        const auto path = std::filesystem::path(dir.path().toStdString()) / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return MeetingAudioChunk{path, Instant(std::chrono::milliseconds(1'000'000)), 29.9996};
    };
    std::string binary;
    for (int i = 0; i < 1000; ++i) {
        binary.push_back(char(i * 7));
    }
    contracts::MeetingTranscribeParameters request;
    request.chunkId = "C";
    request.recordingId = "R";
    request.sequence = 2;
    request.inPerson = true;
    // Each stream alone, both, and neither (an end without audio).
    const std::vector<MeetingAudioCapture::Slices> cases = {
        {write("mic.m4a", binary), std::nullopt},
        {std::nullopt, write("system.m4a", binary.substr(1))},
        {write("a.m4a", "ab"), write("b.m4a", binary.substr(2))},
        {std::nullopt, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto audio = MeetingRecorder::audioOf(cases[i]);
        EXPECT_FALSE(audio.unreadable);
        auto expected = request;
        for (auto [field, chunk] : {std::pair{&expected.mic, &cases[i].mic},
                                    std::pair{&expected.system, &cases[i].system}}) {
            if (*chunk) {
                std::ifstream in((*chunk)->url, std::ios::binary);
                const std::string bytes{std::istreambuf_iterator<char>(in), {}};
                *field = contracts::MeetingAudio{
                    QByteArray::fromStdString(bytes).toBase64().toStdString(), 30'000, 1'000'000};
            }
        }
        EXPECT_EQ(MeetingRecorder::encoded(request, audio), runtime::JSONValue::encode(expected))
            << "case " << i;
    }
    // A file that cannot be read is left out, and said so.
    auto gone = cases[2];
    std::filesystem::remove(gone.mic->url);
    const auto unread = MeetingRecorder::audioOf(gone);
    EXPECT_TRUE(unread.unreadable);
    EXPECT_FALSE(unread.mic);
    EXPECT_TRUE(unread.system);
}

TEST(MeetingRecorder, AResetDropsQueuedDeliveriesAndAFailureInFlightTellsTheNextUserNothing) {
    // A host that never answers: every attempt ends by the link's time-out of 60 s.
    MeetingsHarness h(R"({"meetings": {"hold": ["meeting.transcribe"]}})");
    auto& r = *h.recorder;
    ASSERT_TRUE(h.record(true));
    r.stop("user");
    ASSERT_TRUE(h.waitFor("meeting.transcribe", 1));
    h.pass(62);
    ASSERT_EQ(h.received("meeting.transcribe"), 2u) << "the second attempt, at 61 s";
    // A new user while it is in flight: its time-out at 121 s ends the window, but the failure
    // belongs to a recording the reset dropped.
    h.pass(38);
    r.reset();
    h.pass(30);
    EXPECT_FALSE(r.deliveryError()) << "the dropped recording's failure is not the next user's";
    EXPECT_EQ(h.received("meeting.transcribe"), 2u) << "no gap report after the reset";
    EXPECT_TRUE(r.unsent().empty());
}

TEST(MeetingRecorder, NotesAreAskedForOnceTheQueuedDeliveriesHaveFinished) {
    MeetingsHarness h(R"({"meetings": {"hold": ["meeting.transcribe"],
                                        "notes": {"summary": "We agreed."}}})");
    auto& r = *h.recorder;
    ASSERT_TRUE(h.record(true));
    const auto id = *r.recordingID();
    r.stop("user");
    ASSERT_TRUE(h.waitFor("meeting.transcribe", 1));
    auto notes = watch(r.makeNotes(id));
    h.settle();
    EXPECT_EQ(h.received("meeting.notes.make"), 0u) << "the end mark is still on its way";
    h.release(R"({"result": null})");
    ASSERT_TRUE(spinUntil([&] { return notes->done; }));
    EXPECT_FALSE(notes->error) << notes->errorText();
    EXPECT_EQ(h.received("meeting.notes.make"), 1u);
    h.settle();
    ASSERT_EQ(h.model->recorded().size(), 1u);
    EXPECT_EQ(h.model->recorded()[0].notes, contracts::MeetingNotes::done);
    EXPECT_EQ(h.model->recorded()[0].summary, "We agreed.");

    // Across a reset the notes are not asked for.
    ASSERT_TRUE(h.record(true));
    r.stop("user");
    ASSERT_TRUE(h.waitFor("meeting.transcribe", 2));
    auto cancelled = watch(r.makeNotes(id));
    r.reset();
    h.release(R"({"result": null})");
    ASSERT_TRUE(spinUntil([&] { return cancelled->done; }));
    EXPECT_EQ(cancelled->errorText(), "The task was cancelled.");
    EXPECT_EQ(h.received("meeting.notes.make"), 1u);
}

TEST(MeetingRecorder, ACallRecordingFollowsTheCallAndItsMicrophoneGate) {
    MeetingsHarness h;
    auto& r = *h.recorder;
    h.startCall();
    ASSERT_TRUE(h.record(false));
    ASSERT_TRUE(h.playback()) << "the call app's playback is taken";
    // The mute state cannot be read (no control): the note asks for patience, then, trusted,
    // goes away and marks the recording.
    h.pass(1);
    EXPECT_EQ(r.microphoneNote(),
              "Recording the call. Your mic starts once Torvane sees you're not muted.");
    h.pass(30);
    EXPECT_FALSE(r.microphoneNote());
    EXPECT_TRUE(r.recording()->micUnreadable);
    // The call's audio was never heard: after a minute the note says where to look.
    EXPECT_FALSE(r.callAudioNote()) << "not yet a minute";
    h.pass(30);
    EXPECT_EQ(r.callAudioNote(),
              "Torvane can't hear the call. If others are talking, check that the call app isn't "
              "muted in the sound settings.");
    // The call app lets go of the microphone (the call goes on for a few seconds).
    h.server.setState(callOf("us.zoom.xos", false));
    h.pass(2.5);
    EXPECT_EQ(r.microphoneNote(), "Recording the call, not your mic: the call app isn't using it.");
    // The call moves to another app: the recording stops.
    h.server.setState(callOf("com.example.softphone"));
    h.pass(2.5);
    EXPECT_EQ(r.state(), State::idle);
    ASSERT_TRUE(r.deliveryError());
    EXPECT_EQ(r.deliveryError()->text, "The call moved to another app, so recording stopped.");
    EXPECT_EQ(reasons(h), std::vector<std::string>{"call_moved"});
}

// The mute reader answers about once a second, a slow one less often: a chunk cut after the
// grace but before its next answer still says the mute state could not be read.
TEST(MeetingRecorder, AChunkCutBeforeTheMuteReadersNextAnswerSaysTheMicWasUnreadable) {
    MeetingsHarness h;
    auto& r = *h.recorder;
    h.startCall();
    ASSERT_TRUE(h.record(false));
    h.pass(29.5);
    EXPECT_FALSE(r.recording()->micUnreadable) << "within the grace";
    // The grace runs out with no answer of the reader, whose wait is not let run; the user stops.
    h.clock.advance(1.0);
    r.stop("user");
    ASSERT_TRUE(h.waitFor("meeting.transcribe", 1));
    const auto sent = h.transcribed();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("ends"), true);
    EXPECT_TRUE(sent[0].contains("micUnreadable") && sent[0].at("micUnreadable") == true)
        << boost::json::serialize(sent[0]);
}

// A call recording cuts its chunks at the length it was given (the app's own: half a minute),
// and marks the microphone unreadable once the grace it was given has passed with the mute state
// unknown (the app's own grace is the one of the tests above).
TEST(MeetingRecorder, ChunksAndTheMuteGraceRunForTheLengthsGiven) {
    struct Case {
        const char* name;
        std::optional<std::chrono::milliseconds> chunk; // none: the app's own
        double grace;
        double chunkSeconds;
    };
    for (const auto& c : std::vector<Case>{
             {"the app's own chunks", std::nullopt, 10, 30},
             {"short chunks", std::chrono::seconds(5), 2, 5},
         }) {
        SCOPED_TRACE(c.name);
        MeetingsHarness h("{}", [&](MeetingRecorder::Dependencies& d) {
            if (c.chunk) {
                d.chunkDuration = *c.chunk;
            }
            d.muteGrace = c.grace;
        });
        auto& r = *h.recorder;
        h.startCall();
        ASSERT_TRUE(h.record(false));
        const auto playback = h.playback();
        ASSERT_TRUE(playback);
        h.speak(*playback, 1.0);
        h.pass(c.grace - 0.5);
        EXPECT_FALSE(r.recording()->micUnreadable) << "within the grace";
        // The mute reader answers about once a second.
        h.pass(1.5);
        EXPECT_TRUE(r.recording()->micUnreadable) << "a second past the grace";
        h.pass(c.chunkSeconds - c.grace - 1.5);
        EXPECT_EQ(r.recording()->nextSequence, 0) << "half a second before the cut";
        h.pass(1.0);
        EXPECT_EQ(r.recording()->nextSequence, 1) << "half a second after the cut";
        ASSERT_TRUE(h.waitFor("meeting.transcribe", 1));
        const auto sent = h.transcribed();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_TRUE(sent[0].contains("micUnreadable") && sent[0].at("micUnreadable") == true)
            << boost::json::serialize(sent[0]);
        EXPECT_TRUE(sent[0].contains("audio") && sent[0].at("audio").as_object().contains("system"))
            << "the call's sound: " << boost::json::serialize(sent[0]);
        r.stop("user");
        ASSERT_TRUE(h.waitFor("meeting.transcribe", 2));
    }
}

TEST(MeetingRecorder, AMuteControlOpensAndClosesTheMicrophone) {
    MeetingsHarness h;
    auto& r = *h.recorder;
    h.apps.setProcesses({[] {
        platform::desktopapps::RunningProcess p;
        p.pid = 4242;
        p.applicationID = "us.zoom.xos";
        return p;
    }()});
    h.ax.load(boost::json::parse(R"({"apps": [{"pid": 4242, "windows": [{"id": "w",
        "role": "AXWindow", "children": [{"id": "mute", "role": "AXButton",
        "title": "Mute"}]}]}]})"));
    h.startCall();
    ASSERT_TRUE(h.record(false));
    h.pass(2);
    ASSERT_TRUE(spinUntil([&] { return r.muted() == false; }));
    h.pass(1);
    EXPECT_FALSE(r.microphoneNote()) << "not muted: the microphone is open";
    h.ax.applyChange(boost::json::parse(
        R"({"op":"set","element":"mute","attribute":"AXTitle","value":"Unmute"})"));
    ASSERT_TRUE(spinUntil([&] {
        h.pass(1);
        return r.muted() == true;
    }));
    h.pass(1);
    EXPECT_EQ(r.microphoneNote(), "Recording the call, not your mic: you're muted.");
    // The call's processes were looked for on the reader's thread, every time.
    EXPECT_GT(h.watched.elsewhere.load(), 1);
    EXPECT_EQ(h.watched.onGuiThread.load(), 0);
    // The call ends: the call recording ends with it.
    h.endCall();
    EXPECT_EQ(r.state(), State::idle);
    EXPECT_EQ(reasons(h), std::vector<std::string>{"mic_off"});
}

TEST(MeetingRecorder, AQuietInPersonMeetingIsAskedAndStopsWhenNobodyAnswers) {
    MeetingsHarness h;
    auto& r = *h.recorder;
    std::vector<std::string> asked;
    std::vector<std::string> withdrawn;
    r.askStillGoing = [&](const std::string& id) {
        asked.push_back(id);
        return true;
    };
    r.stillGoingAnswered = [&](const std::string& id) { withdrawn.push_back(id); };
    ASSERT_TRUE(h.record(true));
    h.pass(900);
    h.pass(35);
    ASSERT_EQ(asked.size(), 1u) << "asked after fifteen quiet minutes";
    ASSERT_TRUE(r.stillGoingAskedAt());
    // Nine words are no sign of life, ten are.
    r.transcribed({"[10:00:01] mic: one two three four five six seven eight nine"});
    EXPECT_TRUE(r.stillGoingAskedAt());
    r.transcribed({"[10:00:01] Ana: one two three four five", "six seven eight nine ten"});
    EXPECT_FALSE(r.stillGoingAskedAt());
    EXPECT_EQ(withdrawn.size(), 1u);
    // Asked again fifteen minutes later; unanswered, the second rotation stops it.
    h.pass(930);
    ASSERT_EQ(asked.size(), 2u);
    h.pass(30);
    EXPECT_EQ(r.state(), State::recording) << "one rotation after the question";
    h.pass(35);
    EXPECT_EQ(r.state(), State::idle);
    ASSERT_TRUE(r.deliveryError());
    EXPECT_EQ(r.deliveryError()->text,
              "No one answered whether the meeting was still going, so recording stopped.");
    EXPECT_EQ(reasons(h), std::vector<std::string>{"unanswered"});
}

TEST(MeetingRecorder, ACallRecordingWithNothingAudibleEndsAfterFifteenMinutes) {
    MeetingsHarness h;
    auto& r = *h.recorder;
    h.startCall();
    ASSERT_TRUE(h.record(false));
    h.pass(899);
    EXPECT_EQ(r.state(), State::recording);
    h.pass(2);
    EXPECT_EQ(r.state(), State::idle);
    EXPECT_EQ(reasons(h), std::vector<std::string>{"silence"});
    EXPECT_TRUE(r.stoppedThisCall()) << "the same call is not offered again";
}

TEST(MeetingRecorder, QuittingEndsARecordingWithItsLastAudioAndTheEndMark) {
    MeetingsHarness h;
    auto& r = *h.recorder;
    ASSERT_TRUE(h.record(true));
    const auto mic = h.microphone();
    h.speak(*mic, 2.0);
    auto quit = watch(r.finishForShutdown(std::chrono::seconds(10)));
    ASSERT_TRUE(spinUntil([&] {
        h.settle();
        return quit->done;
    }));
    const auto sent = h.transcribed();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("ends"), true);
    EXPECT_TRUE(sent[0].at("audio").as_object().contains("mic")) << "its last audio goes along";
    EXPECT_EQ(reasons(h), std::vector<std::string>{"reset"});
    EXPECT_EQ(r.state(), State::idle);
    EXPECT_EQ(h.chunkFiles(), 0u);
}

TEST(MeetingRecorder, QuittingWaitsTenSecondsAtMostForAHostThatDoesNotAnswer) {
    MeetingsHarness h(R"({"meetings": {"hold": ["meeting.transcribe"]}})");
    auto& r = *h.recorder;
    ASSERT_TRUE(h.record(true));
    auto quit = watch(r.finishForShutdown(std::chrono::seconds(10)));
    ASSERT_TRUE(h.waitFor("meeting.transcribe", 1));
    h.pass(9.5);
    EXPECT_FALSE(quit->done);
    h.pass(1);
    ASSERT_TRUE(spinUntil([&] { return quit->done; }));
    EXPECT_EQ(r.state(), State::idle);
    h.release(R"({"result": null})");
}

TEST(MeetingRecorder, AnHourAgainstAHostThatNeverAnswersKeepsItsAudioOnDiskBoundedAndReportsGaps) {
    // Every request is taken and never answered: each attempt ends by its time-out of 60 s, so a
    // request takes over two minutes while the meeting makes one every 30 s.
    MeetingsHarness h(R"({"meetings": {"hold": ["meeting.transcribe"]}})");
    auto& r = *h.recorder;
    ASSERT_TRUE(h.record(true));
    const auto mic = h.microphone();
    ASSERT_TRUE(mic);
    std::size_t mostWaiting = 0;
    std::size_t mostFiles = 0;
    std::size_t mostInMemory = 0;
    std::size_t mostInFlight = 0;
    const auto look = [&] {
        mostWaiting = std::max(mostWaiting, r.waitingRequests());
        mostFiles = std::max(mostFiles, h.chunkFiles());
        mostInMemory = std::max(mostInMemory, r.audioInMemory());
    };
    for (int period = 0; period < 120; ++period) {
        h.speak(*mic, 1.0);
        for (int i = 0; i < 6; ++i) {
            h.pass(5, 0.5);
            look();
        }
    }
    EXPECT_EQ(r.state(), State::recording) << "the meeting went on";
    EXPECT_EQ(mostWaiting, MeetingRecorder::waitingLimit) << "the queue filled and stayed full";
    // The chunks waiting, and the one the capture writes.
    EXPECT_LE(mostFiles, MeetingRecorder::waitingLimit + 1);
    // One 30-second chunk of AAC at 32 kbit/s is some 160 KB in Base64: only the request being
    // delivered holds its audio.
    EXPECT_GT(mostInMemory, 0u);
    EXPECT_LT(mostInMemory, 200'000u);
    ASSERT_TRUE(r.deliveryError());
    EXPECT_EQ(r.deliveryError()->text, MeetingRecorder::untranscribedAudio);
    // The end: what still waits is tried or reported in its turn, and then nothing is left.
    r.stop("user");
    for (int i = 0; i < 60 && !r.unsent().empty(); ++i) {
        h.pass(30, 0.5);
        mostInFlight = std::max(mostInFlight, r.audioInMemory());
    }
    EXPECT_TRUE(r.unsent().empty());
    EXPECT_EQ(h.chunkFiles(), 0u);
    EXPECT_LT(mostInFlight, 200'000u);
    // Every chunk reached the host in order, each with its gap report in the end: those tried
    // with their audio first, the others with the report alone.
    const auto sent = h.transcribed();
    std::int64_t next = 0;
    std::set<std::int64_t> tried;
    std::size_t reported = 0;
    std::set<std::int64_t> gaps;
    for (const auto& request : sent) {
        ASSERT_FALSE(request.contains("problem")) << request.at("problem").as_string();
        const auto sequence = request.at("sequence").as_int64();
        ASSERT_TRUE(sequence == next || sequence == next - 1) << sequence << " after " << next - 1;
        next = std::max(next, sequence + 1);
        if (request.contains("missingStartedAtMs") && !request.at("missingStartedAtMs").is_null()) {
            ++reported;
            gaps.insert(sequence);
            EXPECT_TRUE(request.at("audio").as_object().empty());
            EXPECT_EQ(request.at("partial"), true);
        } else if (!request.at("audio").as_object().empty()) {
            tried.insert(sequence);
        }
    }
    EXPECT_EQ(next, 121) << "120 chunks and the end";
    EXPECT_EQ(gaps.size(), 120u) << "every chunk with audio was reported as a gap in the end";
    EXPECT_EQ(reported, 120u);
    // Each chunk tried with its audio takes two minutes and more: most gave their audio up.
    EXPECT_GT(tried.size(), 20u);
    EXPECT_LT(tried.size(), 60u) << "most chunks gave their audio up unsent";
}
