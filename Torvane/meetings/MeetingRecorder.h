#pragma once
// The one object that records meetings on this machine: the state of recording (idle,
// recording, paused), the current recording, the offer to record a call, the running audio
// capture with its chunks on their way to the runtime, the call detector and the reading of the
// user's mute state, and the notes the views show about a recording.
//
// A recording starts on the user's word (the tray's "Record Meeting", which alone may record in
// person, or the offer of a call), pauses and resumes, and ends by the user's stop or by its own
// rules: the call ended or moved to another app, the microphone died or delivery failed for
// good, fifteen minutes without anything audible in a call, an unanswered still-going question
// in person. Every 30 seconds the capture's chunk pair becomes one "meeting.transcribe" request,
// delivered in order, one at a time, with retries for two minutes and then a report of the gap;
// the last request carries `ends`. A request waits for its turn with its audio in its chunk files
// (in the app's private folder), never in memory: only the one being delivered holds its audio.
// At most `waitingLimit` wait so: when a host answers slower than the meeting goes on, the oldest
// waiting chunk gives its audio up and only its gap is reported.
//
// Everything runs on the GUI thread; the tasks suspend while the capture, the mute reader or the
// runtime work. Late work recognises that it was overtaken by two counters: a capture's
// generation (a begin, an end, a reset) and the session's (a reset). Waits that go on while the
// machine sleeps use the continuous timers; the delivery window of a chunk and the answer time of
// a paused still-going question use the suspending clock and timers.

#include "Torvane/core/AppTask.h"
#include "Torvane/core/Clock.h"
#include "Torvane/core/UserDefaults.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/meetings/CallDetector.h"
#include "Torvane/meetings/MeetingApps.h"
#include "Torvane/meetings/MeetingAudioCapture.h"
#include "Torvane/meetings/MeetingMuteReader.h"
#include "Torvane/runtime/MainThreadHandoff.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace torvane::meetings {

// The one problem of a recording the user must see.
struct DeliveryError {
    std::string recordingID;
    std::string text;
    friend bool operator==(const DeliveryError&, const DeliveryError&) = default;
};

// One recording, shared by the recorder and its tasks.
struct Recording {
    Recording(std::string id, bool inPerson, Instant startedAt)
        : id(std::move(id))
        , inPerson(inPerson)
        , startedAt(startedAt) {}
    const std::string id;
    const bool inPerson;
    const Instant startedAt;
    // Seconds of the segments closed so far (a segment runs from a begin to a pause or stop).
    double recordedTime = 0;
    std::optional<Instant> segmentStartedAt;
    std::int64_t nextSequence = 0;
    // Audio was lost since the last request, or the user's mute state could not be read (so the
    // microphone stayed closed).
    bool lostAudio = false;
    bool micUnreadable = false;
};

// One request on its way to the runtime: its record with each stream's times but not its audio
// (which the report of a gap needs alone), and the chunk files its audio is read from when its
// turn comes. The files go with it.
struct QueuedRequest {
    contracts::MeetingTranscribeParameters parameters;
    MeetingAudioCapture::Slices files;
    std::string recordingID;
    // The queue was full before its turn: its audio went, and only its gap is reported.
    bool overtaken = false;

    QueuedRequest() = default;
    QueuedRequest(const QueuedRequest&) = delete;
    QueuedRequest& operator=(const QueuedRequest&) = delete;
    ~QueuedRequest() { dropFiles(); }
    // Deletes the chunk files (failures ignored).
    void dropFiles();
};

// A task of the recorder: cancelled by its stop source, awaited through its latch.
struct RecorderTask {
    explicit RecorderTask(QObject* context)
        : done(context) {}
    std::stop_source stop;
    runtime::Latch done;
    void cancel() { stop.request_stop(); }
};
using TaskHandle = std::shared_ptr<RecorderTask>;

class MeetingRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString state READ stateText NOTIFY stateChanged)
    Q_PROPERTY(bool canRecord READ canRecord NOTIFY canRecordChanged)
    Q_PROPERTY(QString accessMessage READ accessMessageText NOTIFY accessMessageChanged)

public:
    enum class State { idle, recording, paused };

    static constexpr std::chrono::seconds defaultChunkDuration{30};
    static constexpr double silenceTimeout = 900.0;
    static constexpr double stillGoingQuiet = 900.0;
    static constexpr std::int64_t stillGoingWaitChunks = 2;
    static constexpr double defaultMuteGrace = 30.0;
    static constexpr double deliveryWindow = 120.0;
    // Chunk requests that may wait for their turn with their audio: five minutes of a meeting.
    static constexpr std::size_t waitingLimit = 10;
    static constexpr double callAudioGrace = 60.0;
    static constexpr const char* promptsEnabledKey = "meetingPromptsEnabled";

    // The texts the recorder sets.
    static constexpr const char* unreadableAudio =
        "Some meeting audio could not be read. The transcript will be incomplete.";
    static constexpr const char* untranscribedAudio =
        "Some meeting audio could not be transcribed. The transcript may be incomplete.";
    static constexpr const char* unanswered =
        "No one answered whether the meeting was still going, so recording stopped.";
    static constexpr const char* callMoved = "The call moved to another app, so recording stopped.";
    static constexpr const char* resumeFailed =
        "Recording couldn't resume. Try again, or stop to make notes.";
    static constexpr const char* recordingUnavailable =
        "Meeting recording is unavailable: Torvane's sound module could not be loaded.";
    static constexpr const char* callAudioUnheard =
        "Torvane can't hear the call. If others are talking, check that the call app isn't "
        "muted in the sound settings.";

    struct Dependencies {
        identity::NativeAnalytics* analytics = nullptr;
        identity::UserDefaults* defaults = nullptr;
        // Dates, and the suspending clock (its uptime) of the delivery window.
        const identity::Clock* clock = &identity::Clock::system();
        // Waits on the continuous clock, and on the suspending one.
        std::shared_ptr<runtime::TimerSource> continuousTimers;
        std::shared_ptr<runtime::TimerSource> suspendingTimers;
        platform::audio::SoundServer* server = nullptr;
        ChunkFolder* chunks = nullptr;
        // The call app's mute control is read through it; its trust is the Accessibility check.
        const platform::ax::Accessibility* accessibility = nullptr;
        // The apps behind the call: the catalogue's browser windows and the call's processes.
        std::shared_ptr<MeetingApps> apps;
        // Nothing of an excluded app is recorded (its playback) or read (its mute control).
        std::function<bool(const std::string& identifier)> excluded;
        // Opens the desktop's sound input settings; false when the desktop has none.
        std::function<bool()> openSoundSettings;
        // This app's identifier and process, never a caller.
        std::optional<std::string> ownIdentifier;
        std::int32_t ownPID = 0;
        // How often the capture's chunk pair becomes a request, and the seconds the user's mute
        // state may stay unknown before a recording says its microphone could not be read.
        // Tests of the running app shorten both so as not to wait half a minute for each.
        std::chrono::milliseconds chunkDuration = defaultChunkDuration;
        double muteGrace = defaultMuteGrace;
    };

    MeetingRecorder(runtime::RuntimeClient& runtime, Dependencies dependencies,
                    QObject* parent = nullptr);
    ~MeetingRecorder() override;

    // ---- what it shows ----
    State state() const { return state_; }
    const std::shared_ptr<Recording>& recording() const { return recording_; }
    std::optional<std::string> recordingID() const;
    std::optional<Instant> startedAt() const;
    const std::string& nextRecordingID() const { return nextRecordingID_; }
    bool stoppedThisCall() const { return stoppedThisCall_; }
    std::int64_t accessVersion() const { return accessVersion_; }
    const std::optional<DeliveryError>& deliveryError() const { return deliveryError_; }
    const std::optional<std::string>& microphoneNote() const { return microphoneNote_; }
    const std::optional<std::string>& callAudioNote() const { return callAudioNote_; }
    const std::optional<Instant>& stillGoingAskedAt() const { return stillGoingAskedAt_; }
    const std::map<std::string, std::int64_t>& unsent() const { return unsent_; }
    std::optional<bool> muted() const { return muted_; }
    CallDetector& call() const { return *call_; }
    // Idle, a call is going on, and meeting prompts are on.
    bool canRecord() const;
    bool offersRecording() const { return canRecord() && !stoppedThisCall_; }
    // "Grant microphone access" while the sound server gives nothing to record from; that
    // recording is unavailable when the app can never record (its sound module is missing).
    std::optional<std::string> accessMessage() const;
    // Whether the app can record at all: false without its sound module.
    bool recordingAvailable() const;
    bool isSending(const std::string& recordingID) const { return unsent_.count(recordingID) > 0; }
    bool promptsEnabled() const;
    // Now, on the recorder's clock.
    Instant currentTime() const { return now(); }
    std::chrono::milliseconds chunkDuration() const { return deps_.chunkDuration; }
    double muteGrace() const { return deps_.muteGrace; }
    // A begin or an end is under way.
    bool isStarting() const { return isStarting_; }
    bool isEnding() const { return isEnding_; }

    // ---- what it does ----
    void startMonitoring();
    void reset();
    // Ends a running or paused recording as a stop does (its analytics reason "reset") and waits
    // until its last audio has been handed to delivery, or `limit` has passed; then resets.
    identity::AppTask<void> finishForShutdown(std::chrono::milliseconds limit);
    identity::AppTask<void> requestAccess();
    identity::AppTask<bool> startOrRequestAccess(bool allowInPerson);
    identity::AppTask<bool> start(bool allowInPerson);
    void togglePause();
    void stop(std::string reason);
    // Asks the runtime for the notes once the deliveries queued so far have finished; raises the
    // runtime's error, or identity::TaskCancelled when a reset came meanwhile.
    identity::AppTask<void> makeNotes(std::string recordingID);
    void promptShown();
    void resolvePrompt(const std::string& outcome);
    void keepRecording();
    void transcribed(const std::vector<std::string>& lines);

    // Told after every change of `state` and when a call ends (the meetings model).
    std::function<void()> onChange;
    // Told when the call detector reports that a call started (the session).
    std::function<void()> onCallStarted;
    // Shows the still-going question of a recording; whether it could (the session).
    std::function<bool(const std::string& recordingID)> askStillGoing;
    // Withdraws it.
    std::function<void(const std::string& recordingID)> stillGoingAnswered;

    // The audio of a chunk pair as its request carries it: each file read whole into Base64
    // (made once, straight into the request's tree), with its start and length; `unreadable`
    // when a file could not be read (it is left out).
    struct StreamAudio {
        boost::json::string base64;
        std::int64_t durationMs = 0;
        std::int64_t startedAtMs = 0;
    };
    struct ChunkAudio {
        std::optional<StreamAudio> mic;
        std::optional<StreamAudio> system;
        bool unreadable = false;
    };
    static ChunkAudio audioOf(const MeetingAudioCapture::Slices& slices);
    // The parameters of a chunk's request: `request` (its streams' audio left empty) with the
    // audio written in, the same as encoding the whole record.
    static runtime::JSONValue encoded(const contracts::MeetingTranscribeParameters& request,
                                      ChunkAudio audio);

    // The report of a request that could not be delivered: the same request without its audio,
    // marked partial when it had some, with the time that audio covered.
    static contracts::MeetingTranscribeParameters
    gapReport(contracts::MeetingTranscribeParameters failed);

    // How many waits for the audio threads or the mute reader are under way (tests move time on
    // once they are over).
    std::int64_t audioWorkPending() const { return *audioWork_; }

    // The newest delivery, for those that wait for it (tests).
    const TaskHandle& lastSend() const { return lastSend_; }
    // The chunk requests waiting for their turn with their audio on disk.
    std::size_t waitingRequests() const;
    // The bytes of meeting audio held in memory: those of the request being delivered.
    std::size_t audioInMemory() const { return audioInMemory_; }

signals:
    void stateChanged();
    void recordingChanged();
    void nextRecordingIDChanged();
    void stoppedThisCallChanged();
    void accessVersionChanged();
    void unsentChanged();
    void deliveryErrorChanged();
    void microphoneNoteChanged();
    void callAudioNoteChanged();
    void stillGoingAskedAtChanged();
    void canRecordChanged();
    void accessMessageChanged();

private:
    using Slices = MeetingAudioCapture::Slices;

    // Starting.
    identity::AppTask<bool> begin(bool resuming);
    static void discard(const Slices& slices);
    // Ending.
    identity::AppTask<void> end(State next, std::string reason);
    // Whether `awaited` ended within `limit` on the suspending clock.
    identity::AppTask<bool> within(TaskHandle awaited, std::chrono::milliseconds limit);
    std::shared_ptr<MeetingAudioCapture> closeCapture();
    std::shared_ptr<Recording> closeSegment(State next, const std::string& reason);
    void stopReadingMute();
    void sent(const std::string& recordingID);
    // Delivery.
    identity::AppTask<void> rotationLoop(std::shared_ptr<RecorderTask> task);
    void captureStopped(std::int64_t generation, const std::string& error);
    void send(const std::optional<Slices>& slices, const std::shared_ptr<Recording>& recording,
              bool ends);
    void enqueue(std::shared_ptr<QueuedRequest> request,
                 const std::shared_ptr<Recording>& recording);
    identity::AppTask<void> deliver(std::shared_ptr<QueuedRequest> request, TaskHandle previous,
                                    std::int64_t generation, std::shared_ptr<RecorderTask> task);
    // Gives up the audio of the oldest waiting requests while more than the limit wait.
    void overtakeWaiting();
    // The request as it goes out, its audio read from its files now that its turn has come (its
    // files go; `bytes` tells the audio's size). A stream that cannot be read is left out, and
    // the request marked partial.
    runtime::JSONValue readAudio(QueuedRequest& request, std::size_t& bytes);
    void fail(const std::shared_ptr<Recording>& recording, const std::string& text);
    void track(const std::string& event, identity::Properties properties);
    // Offer and call changes.
    void callChanged(bool active);
    void callersChanged();
    void updateMicrophone();
    void markMuteUnreadable();
    void endMuteUnknown();
    // Still going and silence.
    void clearStillGoing();
    void askIfStillGoing();
    identity::AppTask<void> askTask(std::shared_ptr<Recording> recording,
                                    std::shared_ptr<RecorderTask> task);
    identity::AppTask<void> giveUpTask(std::shared_ptr<Recording> recording, Instant askedAt,
                                       std::shared_ptr<RecorderTask> task);
    void askWhilePaused(std::shared_ptr<Recording> recording);
    identity::AppTask<void> pausedCheckTask(std::shared_ptr<Recording> recording,
                                            std::shared_ptr<RecorderTask> task);
    void endIfSilent();
    // The mute-reading loop.
    void readMute();
    identity::AppTask<void> muteLoop(std::shared_ptr<MeetingMuteReader> reader,
                                     std::shared_ptr<RecorderTask> task);

    // Waits on the continuous (or suspending) timers; false when the task was cancelled first.
    identity::AppTask<bool> wait(std::shared_ptr<runtime::TimerSource> timers,
                                 std::chrono::milliseconds delay, std::stop_token stop);
    TaskHandle newTask();
    Instant now() const;
    double seconds(Instant from) const;
    bool accessibilityTrusted() const;

    void setState(State value);
    void setRecording(std::shared_ptr<Recording> value);
    void setNextRecordingID(std::string value);
    void setStoppedThisCall(bool value);
    void setDeliveryError(std::optional<DeliveryError> value);
    void setMicrophoneNote(std::optional<std::string> value);
    void setCallAudioNote(std::optional<std::string> value);
    void setStillGoingAskedAt(std::optional<Instant> value);
    void changeUnsent(const std::string& id, int by);
    QString stateText() const;
    QString accessMessageText() const;
    void refreshCanRecord();

    runtime::RuntimeClient& runtime_;
    Dependencies deps_;
    std::shared_ptr<runtime::MainThreadHandoff> home_;
    std::unique_ptr<CallDetector> call_;

    State state_ = State::idle;
    std::shared_ptr<Recording> recording_;
    std::string nextRecordingID_;
    bool stoppedThisCall_ = false;
    std::int64_t accessVersion_ = 0;
    bool isStarting_ = false;
    bool isEnding_ = false;
    std::optional<std::string> pendingStopReason_;
    // The end under way, or the last one.
    TaskHandle ending_;
    std::shared_ptr<MeetingAudioCapture> capture_;
    std::vector<std::string> captureCallers_;
    TaskHandle rotationTask_;
    std::shared_ptr<MeetingMuteReader> muteReader_;
    std::vector<std::string> muteCallers_;
    TaskHandle muteTask_;
    std::optional<bool> muted_;
    std::int64_t captureGeneration_ = 0;
    std::int64_t sessionGeneration_ = 0;
    TaskHandle lastSend_;
    // The requests waiting for their turn, oldest first, each holding its chunk files.
    std::deque<std::shared_ptr<QueuedRequest>> waiting_;
    std::size_t audioInMemory_ = 0;
    std::map<std::string, std::int64_t> unsent_;
    std::optional<DeliveryError> deliveryError_;
    std::optional<std::string> microphoneNote_;
    std::optional<std::string> callAudioNote_;
    std::optional<Instant> stillGoingAskedAt_;
    std::int64_t stillGoingChunks_ = 0;
    TaskHandle pausedCheck_;
    Instant notQuietAt_;
    std::optional<Instant> muteUnknownSince_;
    std::optional<Instant> promptShownAt_;
    // Whether the server gave something to record from, as last told (accessMessage); followed
    // from the first time it is asked.
    bool microphoneAvailable() const;
    mutable bool microphoneAvailable_ = false;
    mutable std::optional<platform::audio::SoundServer::ObserverID> serverObserver_;
    // Counts the waits for the audio threads and the mute reader; each wait holds it.
    std::shared_ptr<std::int64_t> audioWork_ = std::make_shared<std::int64_t>(0);
    struct AudioWork {
        std::shared_ptr<std::int64_t> count;
        explicit AudioWork(std::shared_ptr<std::int64_t> c)
            : count(std::move(c)) {
            ++*count;
        }
        ~AudioWork() { --*count; }
        AudioWork(const AudioWork&) = delete;
        AudioWork& operator=(const AudioWork&) = delete;
    };
    bool lastCanRecord_ = false;
};

} // namespace torvane::meetings
