#pragma once
// The meeting recorder and the meetings list on the real link to the stand-in host, recording
// from the simulated sound server into a folder of the test's own, with the call app's windows
// on the simulated accessibility backend, and time moved by hand: the wall clock, the
// continuous timers and the suspending ones together.

#include "Torvane/meetings/MeetingRecorder.h"
#include "Torvane/meetings/MeetingsModel.h"
#include "Torvane/runtime/bridge/RuntimeAnalytics.h"
#include "platform/accessibility/SimulatedAccessibility.h"
#include "platform/audio/SimulatedSoundServer.h"
#include "tests/Torvane/runtime/HostHarness.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <boost/json.hpp>
#include <cmath>
#include <filesystem>
#include <functional>

namespace torvane::meetings::testing {

using namespace torvane::runtime::testing;
using platform::audio::Client;
using platform::audio::ServerState;
using platform::audio::SimulatedSoundServer;
using platform::audio::Stream;

inline std::vector<float> tone(double seconds, float peak = 0.5f) {
    const auto frames = std::size_t(std::llround(seconds * 48000));
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        out[i] = peak * float(std::sin(2 * M_PI * 440.0 * double(i) / 48000));
    }
    return out;
}

// A call of the app `identifier` (client 5, process 4242): it records from the microphone and
// plays to the speakers.
inline ServerState callOf(const std::string& identifier, bool recordsMic = true) {
    auto s = SimulatedSoundServer::basic();
    Client c;
    c.index = 5;
    c.facts.pid = 4242;
    c.facts.applicationID = identifier;
    c.identifier = identifier;
    s.clients.push_back(c);
    s.streams.push_back({Stream::Kind::playback, 20, 5, true, 0});
    if (recordsMic) {
        s.streams.push_back({Stream::Kind::capture, 30, 5, true, 1});
    }
    return s;
}

// The simulated apps, counting where the running processes are read: reading them all is slow
// on a real desktop, so the GUI thread must never wait for it.
class WatchedApps final : public platform::desktopapps::DesktopApps {
public:
    explicit WatchedApps(const platform::desktopapps::DesktopApps& inner)
        : inner_(inner) {}
    std::vector<platform::desktopapps::RunningProcess> runningProcesses() const override {
        (QThread::currentThread() == QCoreApplication::instance()->thread() ? onGuiThread
                                                                            : elsewhere)
            .fetch_add(1);
        return inner_.runningProcesses();
    }
    std::optional<platform::desktopapps::ProcessID> frontmostPID() const override {
        return inner_.frontmostPID();
    }
    bool isRunning(platform::desktopapps::ProcessID pid) const override {
        return inner_.isRunning(pid);
    }
    std::vector<platform::xdg::DesktopEntry> installedApplications() const override {
        return inner_.installedApplications();
    }
    std::vector<platform::xdg::RecentApplicationUse> recentApplicationUses() const override {
        return inner_.recentApplicationUses();
    }
    platform::desktopapps::ProcessID launch(const platform::xdg::DesktopEntry&) override {
        throw platform::desktopapps::LaunchError("no launches here");
    }
    bool hasWindow(platform::desktopapps::ProcessID pid) const override {
        return inner_.hasWindow(pid);
    }
    std::optional<platform::desktopapps::RunningProcess>
    process(platform::desktopapps::ProcessID pid) const override {
        return inner_.process(pid);
    }
    std::optional<platform::desktopapps::ProcessID>
    parentOf(platform::desktopapps::ProcessID pid) const override {
        return inner_.parentOf(pid);
    }

    mutable std::atomic<int> onGuiThread = 0;
    mutable std::atomic<int> elsewhere = 0;

private:
    const platform::desktopapps::DesktopApps& inner_;
};

class MeetingsHarness : public identity::test::KeptAnalytics, public HostHarness {
public:
    // `adjust` changes the recorder's dependencies before it is made.
    explicit MeetingsHarness(
        const std::string& scenario = "{}",
        const std::function<void(MeetingRecorder::Dependencies&)>& adjust = {}) {
        runtime::connectAnalytics(*client, analytics);
        startHost(scenario);
        server.setNamer([](const platform::audio::ClientFacts& f) { return f.applicationID; });
        ax.load(boost::json::parse(R"({"trusted": true, "apps": []})"));
        apps.setProcesses({});
        MeetingRecorder::Dependencies d;
        d.analytics = &analytics;
        d.defaults = &defaults;
        d.clock = &clock;
        d.continuousTimers = continuous;
        d.suspendingTimers = suspending;
        d.server = &server;
        d.chunks = &chunks;
        d.accessibility = &ax;
        d.apps = std::make_shared<MeetingApps>(MeetingApps::Services{&watched, nullptr, 1, {}});
        d.excluded = [](const std::string&) { return false; };
        d.openSoundSettings = [this] {
            ++soundSettingsOpened;
            return true;
        };
        d.ownIdentifier = "torvane";
        d.ownPID = 1;
        if (adjust) {
            adjust(d);
        }
        recorder = std::make_unique<MeetingRecorder>(*client, d);
        model = std::make_unique<MeetingsModel>(*recorder, *client);
        readEvents([this](const runtime::RuntimeEvent& event) {
            if (model) {
                model->apply(event);
            }
        });
    }
    ~MeetingsHarness() {
        recorder->reset();
        stopHost(Ending::cleanly);
        // Waits still armed end now.
        continuous->advance(std::chrono::hours(2));
        suspending->advance(std::chrono::hours(2));
        spinUntil([] { return false; }, std::chrono::milliseconds(50));
        model.reset();
        recorder.reset();
        QCoreApplication::sendPostedEvents();
    }

    // Moves every clock on in steps of `step`, letting what falls due run; the link's answers
    // and the audio threads' work are let in after every step.
    void pass(double seconds, double step = 0.1) {
        const int steps = int(std::llround(seconds / step));
        for (int i = 0; i < steps; ++i) {
            clock.advance(step);
            const auto by = std::chrono::duration_cast<runtime::TimerSource::Duration>(
                std::chrono::duration<double>(step));
            continuous->advance(by);
            suspending->advance(by);
            timers->advance(by); // the link's time-outs
            QCoreApplication::processEvents();
            // What the step started on the audio threads is over before time moves on.
            spinUntil([this] { return recorder->audioWorkPending() == 0; });
        }
        settle();
    }
    // Lets the audio threads finish and what they hand back run, and the host's answers in.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            server.drain();
            spinUntil([] { return false; }, std::chrono::milliseconds(5));
        }
        drain();
    }

    // The microphone's record stream, once the capture runs.
    std::optional<std::uint64_t> microphone() const {
        for (const auto& o : server.opened()) {
            if (!o.closed && o.target.kind == platform::audio::RecordTarget::Kind::microphone) {
                return o.id;
            }
        }
        return std::nullopt;
    }
    std::optional<std::uint64_t> playback() const {
        for (const auto& o : server.opened()) {
            if (!o.closed && o.target.kind == platform::audio::RecordTarget::Kind::playback) {
                return o.id;
            }
        }
        return std::nullopt;
    }
    // Delivers `seconds` of a stream's audio in 10 ms buffers from the server's host time on.
    void speak(std::uint64_t stream, double seconds, float peak = 0.5f) {
        const auto buffer = tone(0.01, peak);
        const double from = server.hostTime();
        for (int i = 0; i < int(std::llround(seconds * 100)); ++i) {
            server.deliver(stream, buffer, 1, 48000, from + 0.01 * i);
        }
    }
    // A call becomes active: the detector polls, the call's start delay passes.
    void startCall(const std::string& identifier = "us.zoom.xos", bool recordsMic = true) {
        server.setState(callOf(identifier, recordsMic));
        recorder->startMonitoring();
        pass(1.0);
    }
    void endCall() {
        server.setState(SimulatedSoundServer::basic());
        pass(7.0);
    }
    // Starts a recording and waits until it runs; whether it did.
    bool record(bool allowInPerson) {
        auto started = watch(recorder->start(allowInPerson));
        spinUntil([&] { return started->done; });
        settle();
        return started->value && *started->value;
    }

    // What the host made of the "meeting.transcribe" requests, in order ("test.meetings").
    std::vector<boost::json::object> transcribed() {
        auto answer = await(client->call<runtime::JSONValue>("test.meetings"));
        const auto parsed = boost::json::parse(answer.value->text());
        std::vector<boost::json::object> out;
        for (const auto& r : parsed.at("requests").as_array()) {
            out.push_back(r.as_object());
        }
        return out;
    }
    std::size_t chunkFiles() const {
        std::size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(audioDir.path().toStdString())) {
            n += e.path().filename().string().rfind("torvane-meeting-", 0) == 0 ? 1 : 0;
        }
        return n;
    }

    QTemporaryDir audioDir;
    PathChunkFolder chunks{std::filesystem::path(audioDir.path().toStdString())};
    std::shared_ptr<runtime::ManualTimerSource> continuous =
        std::make_shared<runtime::ManualTimerSource>();
    std::shared_ptr<runtime::ManualTimerSource> suspending =
        std::make_shared<runtime::ManualTimerSource>();
    SimulatedSoundServer server;
    platform::ManualClock axClock;
    platform::ax::SimulatedAccessibility ax{axClock};
    platform::desktopapps::SimulatedDesktopApps apps;
    WatchedApps watched{apps};
    int soundSettingsOpened = 0;
    std::unique_ptr<MeetingRecorder> recorder;
    std::unique_ptr<MeetingsModel> model;
};

} // namespace torvane::meetings::testing
