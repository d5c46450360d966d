// The capture on the simulated sound server: which streams it records, what each period gives
// (chunks, lost audio), the microphone gate, the call's playback as it comes and goes, the
// privacy exclusions, failures at start and a microphone that dies; and the mixer that sums a
// call app's playback streams.

#include "Torvane/meetings/CallAudioMixer.h"
#include "Torvane/meetings/MeetingAudioCapture.h"
#include "platform/audio/SimulatedSoundServer.h"
#include "tests/Torvane/meetings/ChunkFileReader.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"
#include "tests/support/ThreadName.h"

#include <QTemporaryDir>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>

using namespace torvane::meetings;
using namespace torvane::platform::audio;
using torvane::runtime::testing::app;
using torvane::runtime::testing::await;
namespace fs = std::filesystem;

namespace {

std::vector<float> tone(double seconds, float peak = 0.5f) {
    const auto frames = std::size_t(std::llround(seconds * 48000));
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        out[i] = peak * float(std::sin(2 * M_PI * 440.0 * double(i) / 48000));
    }
    return out;
}

// The call app's client and streams: client 5 plays stream 20 on the speakers (sink 0) and
// records stream 30 from the microphone (source 1).
ServerState withCall(bool playing = true) {
    auto s = SimulatedSoundServer::basic();
    Client zoom;
    zoom.index = 5;
    zoom.facts.pid = 4242;
    zoom.facts.binary = "zoom";
    zoom.facts.applicationID = "us.zoom.Zoom";
    s.clients.push_back(zoom);
    s.streams.push_back({Stream::Kind::playback, 20, 5, playing, 0});
    s.streams.push_back({Stream::Kind::capture, 30, 5, true, 1});
    s.sinks.push_back({1, "headphones", "headphones.monitor"});
    s.sources.push_back({2, "headphones.monitor", true});
    return s;
}

// Refuses every file while told to.
class SwitchedFolder final : public ChunkFolder {
public:
    explicit SwitchedFolder(ChunkFolder& inner)
        : inner_(inner) {}
    ChunkFile create(const std::string& name) override {
        if (refusing) {
            throw ChunkFileError("the disk is full");
        }
        return inner_.create(name);
    }
    void removeLeftovers() override {}
    std::atomic<bool> refusing{false};

private:
    ChunkFolder& inner_;
};

struct Capturing : ::testing::Test {
    Capturing() {
        app();
        server.setNamer([](const ClientFacts& f) {
            return QString::fromStdString(f.applicationID).toLower().toStdString();
        });
        server.setState(withCall());
    }
    ~Capturing() override {
        for (auto& entry : fs::directory_iterator(base())) {
            ADD_FAILURE() << "left behind: " << entry.path();
        }
    }

    std::shared_ptr<MeetingAudioCapture> make(std::vector<std::string> callers, bool inPerson) {
        MeetingAudioCapture::Dependencies d;
        d.server = &server;
        d.folder = &folder;
        d.wall = [this] {
            std::lock_guard lock(wallMutex);
            return wall;
        };
        d.home = home;
        d.excluded = [this](const std::string& id) {
            std::lock_guard lock(wallMutex);
            return excluded.count(id) > 0;
        };
        return MeetingAudioCapture::make(
            std::move(callers), inPerson,
            [this](std::string error) {
                std::lock_guard lock(wallMutex);
                stops.push_back(std::move(error));
            },
            std::move(d));
    }

    std::optional<std::uint64_t> openedFor(const RecordTarget& target) const {
        for (const auto& o : server.opened()) {
            if (o.target == target && !o.closed) {
                return o.id;
            }
        }
        return std::nullopt;
    }
    std::size_t openCount() const {
        std::size_t n = 0;
        for (const auto& o : server.opened()) {
            n += o.closed ? 0 : 1;
        }
        return n;
    }
    // Delivers `seconds` of audio in 10 ms buffers from host time `from`.
    void feed(std::uint64_t stream, double from, double seconds, float peak = 0.5f) {
        const auto buffer = tone(0.01, peak);
        for (int i = 0; i < int(std::llround(seconds * 100)); ++i) {
            server.deliver(stream, buffer, 1, 48000, from + 0.01 * i);
        }
    }
    static void discard(const MeetingAudioCapture::Period& p) {
        for (const auto& c : {p.slices.mic, p.slices.system}) {
            if (c) {
                fs::remove(c->url);
            }
        }
    }
    fs::path base() const { return fs::path(dir.path().toStdString()); }

    QTemporaryDir dir;
    PathChunkFolder files{fs::path(dir.path().toStdString())};
    SwitchedFolder folder{files};
    SimulatedSoundServer server;
    std::shared_ptr<torvane::runtime::MainThreadHandoff> home =
        std::make_shared<torvane::runtime::MainThreadHandoff>(&app());
    std::mutex wallMutex;
    Instant wall = Instant(std::chrono::seconds(1'780'000'000));
    std::set<std::string> excluded;
    std::vector<std::string> stops;
};

const RecordTarget microphone = RecordTarget::microphoneSource();
const RecordTarget callPlayback = RecordTarget::playbackOf(20, 0);

} // namespace

// The recorder's threads go by one name, by which a list of the app's threads tells what the
// recording costs; the simulated server's thread takes it as the real one's does. A name
// longer than a thread's 15 characters is refused, and the thread goes by the process's name.
TEST(SimulatedSoundServer, ItsThreadGoesByTheRecordersName) {
    SimulatedSoundServer server;
    std::string name;
    server.run([&] { name = torvane::testing::currentThreadName(); });
    EXPECT_EQ(name, "torvane.meeting");
}

TEST_F(Capturing, InPersonTheMicrophoneAloneIsRecordedAndOnlyWhileItIsOpen) {
    auto capture = make({"us.zoom.zoom"}, true);
    ASSERT_FALSE(await(capture->start()).error);
    EXPECT_EQ(openCount(), 1u) << "no tap in person";
    const auto mic = openedFor(microphone);
    ASSERT_TRUE(mic);
    const auto created = capture->lastAudibleAt();

    feed(*mic, 0, 1.0);
    auto closed = await(capture->rotate());
    ASSERT_TRUE(closed.value);
    EXPECT_FALSE(closed.value->slices.mic) << "the closed microphone is written as silence";
    EXPECT_EQ(capture->lastAudibleAt(), created);

    capture->setMicOpen(true);
    {
        std::lock_guard lock(wallMutex);
        wall += std::chrono::seconds(5);
    }
    feed(*mic, 1.0, 1.0);
    auto open = await(capture->rotate());
    ASSERT_TRUE(open.value);
    ASSERT_TRUE(open.value->slices.mic);
    EXPECT_FALSE(open.value->slices.system);
    EXPECT_FALSE(open.value->lost);
    EXPECT_NEAR(open.value->slices.mic->duration, 1.0, 1e-9);
    EXPECT_EQ(capture->lastAudibleAt(), wall);
    EXPECT_FALSE(capture->callHeard());
    discard(*open.value);

    auto last = await(capture->stop());
    ASSERT_TRUE(last.value);
    EXPECT_FALSE(last.value->slices.mic) << "nothing since the rotation";
    EXPECT_EQ(openCount(), 0u);
}

TEST_F(Capturing, ACallTakesTheCallAppsPlaybackAsTheSystemStreamAndHearsTheCall) {
    auto capture = make({"us.zoom.zoom"}, false);
    ASSERT_FALSE(await(capture->start()).error);
    const auto mic = openedFor(microphone);
    const auto call = openedFor(callPlayback);
    ASSERT_TRUE(mic && call);
    capture->setMicOpen(true);
    server.setHostTime(0);
    feed(*call, 0, 2.0);
    feed(*mic, 0, 2.0, 0.001f);
    EXPECT_TRUE(capture->callHeard());
    server.setHostTime(2.0);
    auto period = await(capture->rotate());
    ASSERT_TRUE(period.value);
    EXPECT_FALSE(period.value->slices.mic) << "the user said nothing audible";
    ASSERT_TRUE(period.value->slices.system);
    // The mixer holds the newest tenth of a second back for a second playback stream.
    EXPECT_NEAR(period.value->slices.system->duration, 1.9, 1e-6);
    EXPECT_FALSE(period.value->lost);
    discard(*period.value);

    // The last of it comes with the stop; heard stays heard.
    feed(*call, 2.0, 0.5, 0.0f);
    auto last = await(capture->stop());
    ASSERT_TRUE(last.value);
    ASSERT_TRUE(last.value->slices.system) << "the tenth held back, then silence";
    EXPECT_NEAR(last.value->slices.system->duration, 0.6, 1e-6);
    EXPECT_TRUE(capture->callHeard());
    discard(*last.value);
    EXPECT_EQ(openCount(), 0u);
}

TEST_F(Capturing, ThePlaybackIsFollowedAsItAppearsMovesAndGoes) {
    auto capture = make({"us.zoom.zoom"}, false);
    ASSERT_FALSE(await(capture->start()).error);
    ASSERT_TRUE(openedFor(callPlayback));

    // A second playback of the app is taken at once.
    server.edit([](ServerState& s) {
        s.streams.push_back({Stream::Kind::playback, 21, 5, true, 0});
    });
    EXPECT_TRUE(openedFor(RecordTarget::playbackOf(21, 0)));
    // The first moves to the headphones: taken again there, from their monitor.
    server.edit([](ServerState& s) { s.streams[0].device = 1; });
    EXPECT_FALSE(openedFor(callPlayback));
    EXPECT_TRUE(openedFor(RecordTarget::playbackOf(20, 1)));
    // The second goes.
    server.edit(
        [](ServerState& s) { std::erase_if(s.streams, [](auto& x) { return x.index == 21; }); });
    EXPECT_FALSE(openedFor(RecordTarget::playbackOf(21, 0)));
    // A playback of another app is never taken.
    server.edit([](ServerState& s) {
        Client other;
        other.index = 6;
        other.facts.pid = 77;
        other.facts.applicationID = "org.gnome.rhythmbox";
        s.clients.push_back(other);
        s.streams.push_back({Stream::Kind::playback, 40, 6, true, 0});
    });
    EXPECT_FALSE(openedFor(RecordTarget::playbackOf(40, 0)));
    EXPECT_EQ(openCount(), 2u) << "the microphone and the moved playback";
    discard(*await(capture->stop()).value);
    EXPECT_EQ(openCount(), 0u);
}

TEST_F(Capturing, APeriodIsLostWhenMoreThanTwoSecondsWentMissing) {
    struct Case {
        const char* name;
        double failed; // seconds of microphone buffers that could not be written
        double played; // seconds of the call's playback delivered, of 30
        bool corked;   // the call app paused its playback all along
        bool excludedApp;
        bool lost;
    };
    const Case cases[] = {
        {"2.5 s of failed appends", 2.5, 30, false, false, true},
        {"1.5 s of failed appends", 1.5, 30, false, false, false},
        {"27.5 s of playback in 30 s", 0, 27.5, false, false, true},
        {"28.5 s of playback in 30 s", 0, 28.5, false, false, false},
        {"a paused playback delivers nothing and loses nothing", 0, 0, true, false, false},
        {"an excluded app's playback is not taken and loses nothing", 0, 0, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(wallMutex);
            excluded.clear();
            if (c.excludedApp) {
                excluded.insert("us.zoom.zoom");
            }
        }
        server.setState(withCall(!c.corked));
        server.setHostTime(0);
        auto capture = make({"us.zoom.zoom"}, false);
        ASSERT_FALSE(await(capture->start()).error);
        capture->setMicOpen(true);
        const auto mic = openedFor(microphone);
        ASSERT_TRUE(mic);
        EXPECT_EQ(openedFor(callPlayback).has_value(), !c.excludedApp);
        if (auto call = openedFor(callPlayback); call && c.played > 0) {
            feed(*call, 0, c.played);
        }
        folder.refusing = true;
        feed(*mic, 0, c.failed);
        folder.refusing = false;
        server.setHostTime(30);
        auto period = await(capture->rotate());
        ASSERT_TRUE(period.value);
        EXPECT_EQ(period.value->lost, c.lost);
        discard(*period.value);
        // Each period counts afresh.
        server.setHostTime(60);
        if (auto call = openedFor(callPlayback); call && !c.corked) {
            feed(*call, 30, 30);
        }
        auto next = await(capture->rotate());
        ASSERT_TRUE(next.value);
        EXPECT_FALSE(next.value->lost);
        discard(*next.value);
        discard(*await(capture->stop()).value);
    }
}

namespace {

std::mutex logMutex;
std::vector<std::string> logLines;
void keepLog(QtMsgType, const QMessageLogContext&, const QString& text) {
    std::lock_guard lock(logMutex);
    logLines.push_back(text.toStdString());
}

std::size_t droppedLines() {
    std::lock_guard lock(logMutex);
    return std::size_t(std::count_if(logLines.begin(), logLines.end(), [](const std::string& l) {
        return l.rfind("[meeting] dropped mic audio: ", 0) == 0;
    }));
}

} // namespace

TEST_F(Capturing, TheFirstFailureOfEachPeriodIsLoggedWithItsReason) {
    auto previous = qInstallMessageHandler(keepLog);
    auto capture = make({}, true);
    ASSERT_FALSE(await(capture->start()).error);
    capture->setMicOpen(true);
    const auto mic = openedFor(microphone);
    folder.refusing = true;
    feed(*mic, 0, 0.02);
    EXPECT_EQ(droppedLines(), 1u) << "two failures, one line";
    discard(*await(capture->rotate()).value);
    feed(*mic, 1, 0.01);
    EXPECT_EQ(droppedLines(), 2u) << "the next period logs its first";
    folder.refusing = false;
    discard(*await(capture->stop()).value);
    qInstallMessageHandler(previous);
    std::lock_guard lock(logMutex);
    EXPECT_NE(logLines.front().find("the disk is full"), std::string::npos);
}

TEST_F(Capturing, AStartThatFailsLeavesNothingRunningAndSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(Capturing&)> prepare;
        bool inPerson;
        std::string text;
    };
    const Case cases[] = {
        {"no microphone",
         [](Capturing& t) {
             t.server.edit([](ServerState& s) {
                 std::erase_if(s.sources, [](auto& x) { return !x.monitor; });
             });
         },
         true, "No microphone is available to capture audio from."},
        {"the call app plays nothing through the server",
         [](Capturing& t) { t.server.edit([](ServerState& s) { s.clients.clear(); }); }, false,
         "The call's audio could not be recorded (0)."},
        {"the server refuses the call's playback",
         [](Capturing& t) { t.server.refuseRecords(SoundServerError(-50, "refused")); }, false,
         "The call's audio could not be recorded (-50)."},
        {"the microphone's stream does not start",
         [](Capturing& t) { t.server.failStarts(SoundServerError(7, "No such source")); }, false,
         "No such source"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setState(withCall());
        server.refuseRecords(std::nullopt);
        server.failStarts(std::nullopt);
        c.prepare(*this);
        auto capture = make({"us.zoom.zoom"}, c.inPerson);
        auto started = await(capture->start());
        EXPECT_EQ(started.errorText(), c.text);
        EXPECT_EQ(openCount(), 0u);
    }
}

TEST_F(Capturing, AMicrophoneThatDiesIsToldOnceAndItsChunksStillCome) {
    auto capture = make({}, true);
    ASSERT_FALSE(await(capture->start()).error);
    capture->setMicOpen(true);
    const auto mic = openedFor(microphone);
    feed(*mic, 0, 0.5);
    server.end(*mic, SoundServerError(9, "The source was unplugged."));
    server.drain();
    {
        std::lock_guard lock(wallMutex);
        EXPECT_EQ(stops, std::vector<std::string>{"The source was unplugged."});
    }
    auto last = await(capture->stop());
    ASSERT_TRUE(last.value && last.value->slices.mic);
    EXPECT_NEAR(last.value->slices.mic->duration, 0.5, 1e-9);
    discard(*last.value);
}

TEST(CallAudioMixer, StreamsAreSummedOnOneTimelineAndEachStreamLaidEndToEnd) {
    std::vector<float> out;
    std::vector<double> times;
    auto handOn = [&](const float* s, std::size_t n, double at) {
        out.insert(out.end(), s, s + n);
        times.push_back(at);
    };
    CallAudioMixer mixer(1000, 0.01, 0.005); // 1 kHz: a frame a millisecond
    const std::vector<float> ones(20, 1.0f);
    const std::vector<float> twos(20, 2.0f);
    mixer.add(1, ones.data(), 20, 10.000, handOn);
    // 3 ms late by its host time, yet it follows the stream's last buffer.
    mixer.add(1, ones.data(), 20, 10.023, handOn);
    // A second stream, within what is held back: summed.
    mixer.add(2, twos.data(), 20, 10.030, handOn);
    // Older than what was handed on: dropped.
    mixer.add(3, twos.data(), 10, 10.000, handOn);
    mixer.flush(handOn);
    ASSERT_EQ(out.size(), 50u);
    EXPECT_EQ(out[5], 1.0f);
    EXPECT_EQ(out[25], 1.0f) << "no gap, no doubling where the first stream's buffers meet";
    EXPECT_EQ(out[35], 3.0f) << "both streams sum";
    EXPECT_EQ(out[45], 2.0f);
    EXPECT_DOUBLE_EQ(times.front(), 10.0);

    // A pause of the whole call is a jump in time, never seconds of held zeros.
    out.clear();
    times.clear();
    mixer.add(1, ones.data(), 20, 70.0, handOn);
    mixer.flush(handOn);
    EXPECT_EQ(out.size(), 20u);
    EXPECT_DOUBLE_EQ(times.front(), 70.0);
    EXPECT_EQ(mixer.held(), 0u);
}
