#pragma once
// One stretch of a meeting recording: the user's microphone (a record stream of the default
// source) and, for a call, the call apps' own playback (the call-audio tap), each into its own
// chunk writer, so that each chunk carries the wall-clock time of its own first sample.
//
// The recorder makes a capture when a recording begins or resumes, starts it, opens and closes
// the microphone as the user's mute state allows, asks it every 30 seconds for the finished
// chunks (rotate), reads whether the call has been heard and when audio was last audible, and
// stops it when the recording pauses or ends. A stopped capture is not started again.
//
// Threads: the sound server's thread (torvane.meeting) runs both writers and every
// buffer; a control queue of the capture's own (torvane.meeting-audio-control) runs the start,
// the tap's check at each rotation and the teardown, hopping onto the server thread for the
// writers. The GUI thread only awaits: start, rotate and stop resume it through its event
// loop, and the microphone gate, the time of the last audible buffer and whether the call was
// heard are atomics, so the GUI thread never waits for the audio.

#include "Torvane/meetings/MeetingAudioChunk.h"
#include "Torvane/runtime/MainThreadHandoff.h"
#include "Torvane/runtime/SerialQueue.h"
#include "platform/audio/SoundServer.h"

#include <QCoroTask>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvane::meetings {

class CallAudioTap;

class MeetingAudioCapture : public std::enable_shared_from_this<MeetingAudioCapture> {
public:
    // A period's chunk per stream: none when the stream had nothing audible (its file is gone
    // already) or is not recorded.
    struct Slices {
        std::optional<MeetingAudioChunk> mic;
        std::optional<MeetingAudioChunk> system;
        friend bool operator==(const Slices&, const Slices&) = default;
    };
    struct Period {
        Slices slices;
        // The period lost audio: more than 2 s could not be written, or the call's playback
        // delivered more than 2 s less than the time that passed.
        bool lost = false;
    };

    struct Dependencies {
        platform::audio::SoundServer* server = nullptr;
        ChunkFolder* folder = nullptr;
        // The wall clock (dates) and the server's host clock, as the writers read them.
        std::function<Instant()> wall;
        // Where awaiting coroutines resume: the GUI thread.
        std::shared_ptr<runtime::MainThreadHandoff> home;
        // Whether nothing of the app with this identifier may be recorded (the privacy
        // exclusions).
        std::function<bool(const std::string& identifier)> excluded;
    };

    // Seconds a period may lose before it counts as lost.
    static constexpr double lossAllowance = 2.0;

    // `callers` are the call apps' identifiers in lower case (none for in person). `onStop` is
    // told, on the server thread, when the microphone's stream ends with an error.
    static std::shared_ptr<MeetingAudioCapture> make(std::vector<std::string> callers,
                                                     bool inPerson,
                                                     std::function<void(std::string)> onStop,
                                                     Dependencies dependencies);
    ~MeetingAudioCapture();

    // Starts the microphone's stream and, for a call, the tap; raises MeetingAudioCaptureError
    // or the server's error (platform::audio::SoundServerError). Nothing keeps running after a
    // failure.
    QCoro::Task<void> start();
    // From the next microphone buffer on, its audio is written as recorded (true) or as
    // silence of the same length (false, the initial state). Any thread.
    void setMicOpen(bool open);
    // An audible buffer of the call's audio has come in; never reset.
    bool callHeard() const { return heardCall_.load(); }
    // The latest audible buffer of either stream; the creation time while none was.
    Instant lastAudibleAt() const;
    // Ends the period and gives its chunks; the files belong to the caller.
    QCoro::Task<Period> rotate();
    // Stops everything and gives the last period's chunks; never raises.
    QCoro::Task<Period> stop();

    const std::vector<std::string>& callers() const { return callers_; }
    bool inPerson() const { return inPerson_; }

private:
    MeetingAudioCapture(std::vector<std::string> callers, bool inPerson,
                        std::function<void(std::string)> onStop, Dependencies dependencies);

    // Server thread.
    void micBuffer(const platform::audio::RecordBuffer& buffer);
    void callBuffer(const float* samples, std::size_t frames, double hostTime);
    void drop(const char* stream, double seconds, const std::string& error);
    Period finish();
    void heard();

    std::vector<std::string> callers_;
    bool inPerson_;
    std::function<void(std::string)> onStop_;
    Dependencies deps_;
    runtime::SerialQueue control_{"torvane.meeting-audio-control"};

    // Server thread only (or under its exclusion).
    MeetingChunkWriter mic_;
    MeetingChunkWriter system_;
    double dropped_ = 0;
    std::unique_ptr<platform::audio::RecordStream> stream_;
    std::unique_ptr<CallAudioTap> tap_;
    bool stopped_ = false;

    // Streams are held (from a successful start until stop() takes them): the destructor
    // ends them only then, so a stopped capture goes without waiting for the server.
    std::atomic<bool> holdsStreams_{false};
    std::atomic<bool> micOpen_{false};
    std::atomic<bool> heardCall_{false};
    std::atomic<std::int64_t> lastAudible_;
};

} // namespace torvane::meetings
