// The sound server of the test desktop (PulseAudio, and again PipeWire's service, as ctest runs
// this program twice): the libpulse backend following a call app and the microphone, the call
// detector naming a call of an app launched from a meeting app's desktop entry, and the capture
// recording the microphone and that app's own playback into chunk files.

#include "Torvane/meetings/CallDetector.h"
#include "Torvane/meetings/MeetingApps.h"
#include "Torvane/meetings/MeetingAudioCapture.h"
#include "Torvane/meetings/MeetingCatalog.h"
#include "Torvane/runtime/ContinuousTimerSource.h"
#include "platform/audio/PulseSoundServer.h"
#include "platform/audio/SoundModule.h"
#include "platform/desktopapps/LinuxDesktopApps.h"
#include "platform/permissions/PermissionChecks.h"
#include "tests/Torvane/meetings/ChunkFileReader.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"
#include "tests/desktop/PeerApp.h"
#include "tests/support/ThreadName.h"

#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>

using namespace torvane::meetings;
using namespace torvane::platform;
using torvane::meetings::testing::writeTone;
using torvane::runtime::testing::await;
using torvane::runtime::testing::spinUntil;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;
namespace fs = std::filesystem;

namespace {

fs::path built(const std::string& relative) {
    return fs::path(std::getenv("TORVANE_BINARY_DIR")) / relative;
}

int shell(const std::string& command) {
    return std::system(command.c_str());
}

struct OnTheSoundServer : ::testing::Test {
    OnTheSoundServer() { EXPECT_TRUE(server.waitUntilConnected(std::chrono::seconds(10))); }

    const audio::Client* clientOf(const audio::ServerState& s, pid_t pid) {
        for (const auto& c : s.clients) {
            if (c.facts.pid == pid) {
                return &c;
            }
        }
        return nullptr;
    }
    std::optional<audio::Stream> streamOf(pid_t pid, audio::Stream::Kind kind) {
        const auto s = server.state();
        const auto* c = clientOf(s, pid);
        for (const auto& st : s.streams) {
            if (c && st.client == c->index && st.kind == kind) {
                return st;
            }
        }
        return std::nullopt;
    }
    PeerApp startCall() {
        auto call = PeerApp::start(built("tests/torvane-fake-call").string());
        EXPECT_TRUE(call.waitForLine("ready"));
        return call;
    }
    static void command(PeerApp& app, const std::string& line) {
        app.send(line);
        EXPECT_TRUE(app.waitForLine("ok"));
    }
    // Plays `path` into the microphone's input, over and over, until the returned app ends.
    static PeerApp speak(const fs::path& path) {
        return PeerApp::start(
            "sh", {"-c", "while paplay --device=mic_in '" + path.string() + "'; do :; done"});
    }

    audio::PulseSoundServer server;
    QTemporaryDir dir;
};

} // namespace

TEST_F(OnTheSoundServer, TheBackendFollowsACallAppsStreamsAndTheMicrophone) {
    EXPECT_TRUE(server.state().givesCaptureSource());
    ASSERT_TRUE(server.state().microphone());
    EXPECT_EQ(server.state().microphone()->name, "microphone");
    permissions::DesktopPermissionChecks checks(nullptr, true, &server);
    EXPECT_TRUE(checks.microphoneGranted());

    auto call = startCall();
    ASSERT_TRUE(waitUntil([&] {
        return streamOf(call.pid(), audio::Stream::Kind::capture) &&
               streamOf(call.pid(), audio::Stream::Kind::playback) && server.state().inputRunning();
    }));
    {
        const auto s = server.state();
        const auto* c = clientOf(s, call.pid());
        ASSERT_TRUE(c);
        EXPECT_EQ(c->facts.binary, "torvane-fake-call");
        const auto from = s.source(streamOf(call.pid(), audio::Stream::Kind::capture)->device);
        ASSERT_TRUE(from);
        EXPECT_EQ(from->name, "microphone");
        EXPECT_FALSE(from->monitor);
        EXPECT_EQ(s.sink(streamOf(call.pid(), audio::Stream::Kind::playback)->device)->name,
                  "speakers");
    }
    command(call, "play off");
    EXPECT_TRUE(
        waitUntil([&] { return !streamOf(call.pid(), audio::Stream::Kind::playback)->running; }));
    command(call, "record off");
    EXPECT_TRUE(waitUntil([&] { return !server.state().inputRunning(); }));
    command(call, "record on");
    EXPECT_TRUE(waitUntil([&] { return server.state().inputRunning(); }));
    call.send("quit");
    call.wait();
    EXPECT_TRUE(waitUntil([&] { return !clientOf(server.state(), call.pid()); }));

    // Without a microphone the permission goes, without asking the server again.
    ASSERT_EQ(shell("pactl list short modules | awk '/module-remap-source/ {print $1}' | "
                    "xargs -r -n1 pactl unload-module"),
              0);
    EXPECT_TRUE(waitUntil([&] { return !checks.microphoneGranted(); }));
    ASSERT_EQ(shell("pactl load-module module-remap-source master=mic_in.monitor "
                    "source_name=microphone > /dev/null && pactl set-default-source microphone"),
              0);
    EXPECT_TRUE(waitUntil([&] { return checks.microphoneGranted(); }));
}

// The app's server: the same backend from the sound module, made with its first use, naming
// clients by the namer it was given before; and the microphone check the module runs for a
// session without a server of its own.
TEST_F(OnTheSoundServer, TheModulesServerStartsWithItsFirstUseAndNamesAsToldBefore) {
    audio::ModuleSoundServer sound;
    sound.setNamer([](const audio::ClientFacts& f) {
        return f.binary == "torvane-fake-call" ? std::string("us.zoom.xos") : std::string();
    });
    EXPECT_FALSE(sound.onServerThread());
    auto call = startCall();
    EXPECT_TRUE(waitUntil([&] {
        const auto s = sound.state();
        const auto* c = clientOf(s, call.pid());
        return c && c->identifier == "us.zoom.xos";
    })) << "the call app was never named";
    EXPECT_TRUE(sound.state().givesCaptureSource());
    // Its thread goes by the name the recorder's threads share (the simulated server's too).
    // (`run` may run its work under the loop's lock on the caller's thread; `post` runs it there.)
    std::promise<std::string> thread;
    sound.post([&] { thread.set_value(torvane::testing::currentThreadName()); });
    auto named = thread.get_future();
    if (named.wait_for(std::chrono::seconds(10)) == std::future_status::ready) {
        EXPECT_EQ(named.get(), "torvane.meeting");
    } else {
        ADD_FAILURE() << "the work posted to the server never ran";
    }
    permissions::DesktopPermissionChecks checks(nullptr, true, nullptr);
    EXPECT_TRUE(checks.microphoneGranted());
    call.send("quit");
    call.wait();
}

TEST_F(OnTheSoundServer, ACallOfAMeetingAppIsDetectedAndItsPlaybackAndTheMicrophoneRecorded) {
    // The call app is Zoom's desktop entry's program.
    const fs::path data = fs::path(dir.path().toStdString()) / "share";
    fs::create_directories(data / "applications");
    std::ofstream(data / "applications" / "zoom.desktop")
        << "[Desktop Entry]\nType=Application\nName=Zoom\nExec="
        << built("tests/torvane-fake-call").string() << "\n";
    auto environment = [data](const std::string& name) -> std::optional<std::string> {
        if (name == "XDG_DATA_HOME") {
            return data.string();
        }
        const char* v = std::getenv(name.c_str());
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto apps = desktopapps::LinuxDesktopApps::connect(nullptr, {}, environment);
    ASSERT_TRUE(apps);
    MeetingApps named({apps.get(), nullptr, std::int32_t(::getpid()), {}});
    server.setNamer([&named](const audio::ClientFacts& f) { return named.identifierOf(f); });

    CallDetector::Dependencies d;
    d.server = &server;
    d.timers = std::make_shared<torvane::runtime::ContinuousTimerSource>();
    d.name = [](const std::vector<std::string>& callers) {
        return MeetingCatalog::meeting(callers, {});
    };
    d.ownPID = std::int32_t(::getpid());
    CallDetector detector(d);
    std::vector<bool> changes;
    detector.onChange = [&](bool on) { changes.push_back(on); };
    detector.start();

    auto call = startCall();
    ASSERT_TRUE(spinUntil([&] { return detector.isActive(); }, std::chrono::seconds(20)));
    EXPECT_EQ(detector.meeting(), "Zoom");
    EXPECT_EQ(detector.callers(), std::vector<std::string>{"zoom"});
    EXPECT_TRUE(detector.callHoldsMicrophone());

    const fs::path voice = fs::path(dir.path().toStdString()) / "voice.wav";
    writeTone(voice, 3.0, 0.5f);
    auto speaker = speak(voice);
    PathChunkFolder folder(fs::path(dir.path().toStdString()));
    MeetingAudioCapture::Dependencies cd;
    cd.server = &server;
    cd.folder = &folder;
    cd.wall = [] {
        return std::chrono::time_point_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now());
    };
    cd.home =
        std::make_shared<torvane::runtime::MainThreadHandoff>(&torvane::runtime::testing::app());
    cd.excluded = [](const std::string&) { return false; };
    auto capture = MeetingAudioCapture::make(detector.callers(), false, {}, cd);
    auto started = await(capture->start());
    ASSERT_FALSE(started.error) << started.errorText();
    capture->setMicOpen(true);
    const auto since = capture->lastAudibleAt();
    ASSERT_TRUE(spinUntil([&] { return capture->callHeard() && capture->lastAudibleAt() > since; },
                          std::chrono::seconds(20)));
    // A second of both streams at least.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    spinUntil([&] { return std::chrono::steady_clock::now() > until; });
    auto period = await(capture->rotate());
    ASSERT_TRUE(period.value);
    EXPECT_FALSE(period.value->lost);
    for (const auto* chunk : {&period.value->slices.mic, &period.value->slices.system}) {
        ASSERT_TRUE(*chunk);
        EXPECT_GT((*chunk)->duration, 1.0);
        auto read = torvane::meetings::testing::readChunk((*chunk)->url);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->brand, "M4A ");
        EXPECT_EQ(read->codec, "aac");
        EXPECT_EQ(read->sampleRate, 48000);
        EXPECT_EQ(read->channels, 1);
        EXPECT_GT(torvane::meetings::testing::peakBetween(*read, 0.2, (*chunk)->duration - 0.2),
                  0.1f)
            << (*chunk)->url;
        fs::remove((*chunk)->url);
    }

    // The call app pauses its playback: nothing comes, and nothing is lost.
    command(call, "play off");
    const auto paused = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    spinUntil([&] { return std::chrono::steady_clock::now() > paused; });
    auto quiet = await(capture->rotate());
    ASSERT_TRUE(quiet.value);
    EXPECT_FALSE(quiet.value->lost) << "a paused playback delivers nothing, as it should";
    for (const auto& chunk : {quiet.value->slices.mic, quiet.value->slices.system}) {
        if (chunk) {
            fs::remove(chunk->url);
        }
    }
    auto last = await(capture->stop());
    ASSERT_TRUE(last.value);
    for (const auto& chunk : {last.value->slices.mic, last.value->slices.system}) {
        if (chunk) {
            fs::remove(chunk->url);
        }
    }
    speaker.stop();

    // The call ends six seconds after the app lets go.
    call.send("quit");
    call.wait();
    ASSERT_TRUE(spinUntil([&] { return !detector.isActive(); }, std::chrono::seconds(20)));
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    detector.stop();
    for (const auto& entry : fs::directory_iterator(*folder.folder())) {
        EXPECT_NE(entry.path().filename().string().rfind("torvane-meeting-", 0), 0u)
            << "left behind: " << entry.path();
    }
}

int main(int argc, char** argv) {
    return torvane::testing::runDesktopTests(argc, argv);
}
