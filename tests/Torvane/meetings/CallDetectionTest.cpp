// Call detection on the simulated sound server with time moved by hand: when a call starts and
// ends, its name, its callers and the microphone; the meeting catalogue's names; and how the
// apps behind the server's clients, the browsers' windows and the call's processes are named.

#include "Torvane/meetings/CallDetector.h"
#include "Torvane/meetings/MeetingApps.h"
#include "Torvane/meetings/MeetingCatalog.h"
#include "platform/audio/SimulatedSoundServer.h"
#include "platform/windows/SimulatedDesktop.h"
#include "tests/Torvane/identity/TestSupport.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace torvane::meetings;
using namespace torvane::platform::audio;
using torvane::identity::test::ManualClock;
using torvane::runtime::ManualTimerSource;
using torvane::runtime::testing::app;

namespace {

// An app that uses audio: its client, and its recording and playing streams.
struct Use {
    std::uint32_t client;
    std::string identifier;
    bool records = true;
    bool plays = false;
    std::int32_t pid = 0;
};

ServerState using_(const std::vector<Use>& uses) {
    auto s = SimulatedSoundServer::basic();
    std::uint32_t stream = 100;
    for (const auto& u : uses) {
        Client c;
        c.index = u.client;
        c.facts.pid = u.pid ? u.pid : std::int32_t(1000 + u.client);
        c.facts.applicationID = u.identifier;
        c.identifier = u.identifier;
        s.clients.push_back(c);
        if (u.records) {
            s.streams.push_back({Stream::Kind::capture, stream++, u.client, true, 1});
        }
        if (u.plays) {
            s.streams.push_back({Stream::Kind::playback, stream++, u.client, true, 0});
        }
    }
    return s;
}

struct Detecting : ::testing::Test {
    Detecting() {
        app();
        server.setNamer([](const ClientFacts& f) { return f.applicationID; });
        server.setState(using_({}));
        CallDetector::Dependencies d;
        d.server = &server;
        d.timers = timers;
        d.clock = &clock;
        d.name = [this](const std::vector<std::string>& callers) {
            ++named;
            return MeetingCatalog::meeting(callers, [] { return std::vector<std::string>{}; });
        };
        d.ownIdentifier = "torvane";
        d.ownPID = 1;
        detector = std::make_unique<CallDetector>(d);
        detector->onChange = [this](bool on) { changes.push_back(on); };
        detector->onCallersChange = [this] { ++callersChanges; };
        detector->onMicrophoneChange = [this] { ++microphoneChanges; };
    }
    // Moves both clocks on in steps of 10 ms, letting due polls run.
    void pass(double seconds) {
        for (int i = 0; i < int(std::llround(seconds * 100)); ++i) {
            clock.advance(0.01);
            timers->advance(std::chrono::milliseconds(10));
        }
        QCoreApplication::processEvents();
    }
    void set(const std::vector<Use>& uses) {
        server.setState(using_(uses));
        server.drain();
        QCoreApplication::processEvents();
    }
    Instant now() const {
        return std::chrono::time_point_cast<std::chrono::microseconds>(clock.now());
    }

    SimulatedSoundServer server;
    ManualClock clock;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<CallDetector> detector;
    std::vector<bool> changes;
    int callersChanges = 0;
    int microphoneChanges = 0;
    int named = 0;
};

} // namespace

TEST_F(Detecting, ANamedCallStartsAfterHalfASecondAndAnUnnamedOneThatPlaysAfterThree) {
    struct Case {
        const char* name;
        Use use;
        double startsAfter; // < 0: never
        std::optional<std::string> meeting;
    };
    const Case cases[] = {
        {"a meeting app", {5, "us.zoom.xos"}, 0.5, "Zoom"},
        {"an unknown app that plays", {5, "com.example.softphone", true, true}, 3.0, std::nullopt},
        {"an unknown app that only records", {5, "com.example.recorder"}, -1, std::nullopt},
        {"a voice-input tool", {5, "com.example.whisperflow", true, true}, -1, std::nullopt},
        {"this app itself", {5, "torvane", true, true}, -1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        detector->stop();
        changes.clear();
        microphoneChanges = 0;
        set({});
        detector->start();
        pass(0.1);
        set({c.use});
        const auto heard = now();
        pass(c.startsAfter < 0 ? 10.0 : c.startsAfter - 0.1);
        EXPECT_FALSE(detector->isActive());
        pass(c.startsAfter < 0 ? 0 : 0.6);
        if (c.startsAfter < 0) {
            EXPECT_FALSE(detector->isActive());
            EXPECT_TRUE(changes.empty());
            continue;
        }
        ASSERT_TRUE(detector->isActive());
        EXPECT_EQ(*detector->activeSince(), heard) << "since it was first heard";
        EXPECT_EQ(detector->meeting(), c.meeting);
        EXPECT_EQ(changes, std::vector<bool>{true});
        EXPECT_TRUE(detector->callHoldsMicrophone());
        EXPECT_EQ(detector->callers(), std::vector<std::string>{c.use.identifier});
    }
    // The app that only records holds the microphone all the same; the voice tool never does.
    detector->stop();
    set({});
    detector->start();
    microphoneChanges = 0;
    set({{5, "com.example.recorder"}});
    EXPECT_TRUE(detector->callHoldsMicrophone());
    EXPECT_EQ(microphoneChanges, 1);
    set({{6, "com.example.whisperflow"}});
    pass(2.1);
    EXPECT_FALSE(detector->callHoldsMicrophone());
}

TEST_F(Detecting, AnUnnamedCallIsPolledQuicklyForItsFirstTenSecondsAndNamedOnEveryPoll) {
    detector->start();
    set({{5, "com.example.softphone", true, true}});
    pass(3.5);
    ASSERT_TRUE(detector->isActive());
    const auto polls = detector->polls();
    const int names = named;
    pass(2.0);
    EXPECT_EQ(detector->polls() - polls, 4u) << "every half second";
    EXPECT_EQ(named - names, 4);
    pass(10.0);
    const auto later = detector->polls();
    pass(4.0);
    EXPECT_EQ(detector->polls() - later, 2u) << "every two seconds after ten";
}

TEST_F(Detecting, NothingRecordingPollsNothingUntilTheServerTellsOfARecording) {
    set({});
    detector->start();
    const auto polls = detector->polls();
    pass(60.0);
    EXPECT_EQ(detector->polls(), polls) << "at rest, no poll";
    EXPECT_TRUE(detector->isPolling());
    set({{5, "us.zoom.xos"}});
    EXPECT_EQ(detector->polls(), polls + 1) << "the recording polls at once";
    pass(0.6);
    EXPECT_TRUE(detector->isActive());
    // Once the call has ended and nothing records, the polls stop again.
    set({});
    pass(10.0);
    EXPECT_FALSE(detector->isActive());
    const auto ended = detector->polls();
    pass(60.0);
    EXPECT_EQ(detector->polls(), ended);
}

TEST_F(Detecting, ThisAppsOwnRecordingPollsNothingAndACallBesideItPollsAtOnce) {
    // This app records a meeting in person (its own process, under a name of its own).
    const Use own{4, "torvane.recorder", true, false, 1};
    set({own});
    detector->start();
    const auto polls = detector->polls();
    pass(60.0);
    EXPECT_EQ(detector->polls(), polls) << "our own recording alone, no poll";
    // A call app opens the microphone beside it: the server's event polls at once.
    set({own, {5, "us.zoom.xos"}});
    EXPECT_EQ(detector->polls(), polls + 1) << "the call's recording polls at once";
    pass(0.6);
    ASSERT_TRUE(detector->isActive());
    EXPECT_EQ(detector->callers(), std::vector<std::string>{"us.zoom.xos"});
    // The call ends while our recording goes on: the call ends, then the polls stop again.
    set({own});
    pass(10.0);
    EXPECT_FALSE(detector->isActive());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    const auto ended = detector->polls();
    pass(60.0);
    EXPECT_EQ(detector->polls(), ended);
}

TEST_F(Detecting, ACallEndsAfterSixQuietSecondsAndNotBefore) {
    detector->start();
    set({{5, "us.zoom.xos", true, true}});
    pass(1.0);
    ASSERT_TRUE(detector->isActive());
    microphoneChanges = 0;
    // The app lets go of the microphone for five seconds and takes it again.
    set({{5, "us.zoom.xos", false, true}});
    pass(5.0);
    set({{5, "us.zoom.xos", true, true}});
    pass(1.0);
    EXPECT_TRUE(detector->isActive());
    EXPECT_EQ(microphoneChanges, 2);
    EXPECT_EQ(callersChanges, 0);
    EXPECT_EQ(changes, std::vector<bool>{true});
    // Then for good.
    set({});
    pass(5.9);
    EXPECT_TRUE(detector->isActive());
    pass(2.2);
    EXPECT_FALSE(detector->isActive());
    EXPECT_FALSE(detector->meeting());
    EXPECT_TRUE(detector->callers().empty());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(Detecting, ANewCallerChangesTheCallersOnceAndAReorderingNot) {
    detector->start();
    set({{5, "us.zoom.xos", true, true}});
    pass(1.0);
    set({{5, "us.zoom.xos", true, true}, {6, "com.example.softphone"}});
    pass(2.1);
    EXPECT_EQ(callersChanges, 1);
    set({{6, "com.example.softphone"}, {5, "us.zoom.xos", true, true}});
    pass(2.0);
    EXPECT_EQ(callersChanges, 1);
    EXPECT_EQ(detector->meeting(), "Zoom");
}

TEST_F(Detecting, StopForgetsTheCallWithoutTellingAndAMicrophoneChangePollsAtOnce) {
    detector->start();
    EXPECT_TRUE(detector->isPolling());
    const auto polls = detector->polls();
    detector->start();
    EXPECT_EQ(detector->polls(), polls) << "a second start starts nothing";
    // Between two polls, an app starts recording: the poll comes at once.
    set({{5, "us.zoom.xos", true, true}});
    EXPECT_EQ(detector->polls(), polls + 1);
    pass(0.6);
    ASSERT_TRUE(detector->isActive());
    detector->stop();
    EXPECT_FALSE(detector->isPolling());
    EXPECT_FALSE(detector->isActive());
    EXPECT_FALSE(detector->meeting());
    EXPECT_TRUE(detector->callers().empty());
    EXPECT_EQ(changes, std::vector<bool>{true});
    set({});
    set({{5, "us.zoom.xos", true, true}});
    pass(3.0);
    EXPECT_FALSE(detector->isActive()) << "a stopped detector stays stopped";
}

TEST(AudioProcesses, ClientsOfThisProcessAndOfNoProcessNeverCountAndIdleOnesOnlyWhenAsked) {
    auto s = using_({{5, "us.zoom.xos", true, true}, {6, "org.example.idle", false, false}});
    Client module; // the server's own
    module.index = 7;
    s.clients.push_back(module);
    Client self;
    self.index = 8;
    self.facts.pid = 42;
    s.clients.push_back(self);
    s.streams.push_back({Stream::Kind::capture, 200, 8, true, 1});
    // Recording a monitor is no input.
    s.streams.push_back({Stream::Kind::capture, 201, 6, true, 0});
    const auto busy = audioProcessObjects(s, false, 42);
    ASSERT_EQ(busy.size(), 1u) << "recording a monitor is neither input nor output";
    EXPECT_EQ(busy[0], (AudioProcess{5, "us.zoom.xos", true, true}));
    const auto all = audioProcessObjects(s, true, 42);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1], (AudioProcess{6, "org.example.idle", false, false}));
}

TEST(SameApp, EqualOrContinuedAfterADot) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"com.google.chrome", "com.google.chrome", true},
        {"com.google.chrome", "com.google.chrome.renderer", true},
        {"com.google.chrome.renderer", "com.google.chrome", true},
        {"com.google.chrome", "com.google.chromex", false},
        {"com.apple.safari", "com.apple.webkit.webcontent", false},
        {"", "x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sameApp(c.a, c.b), c.same) << c.a << " / " << c.b;
    }
}

TEST(MeetingCatalog, NamesMeetingAppsFirstThenTheSiteABrowsersWindowShows) {
    struct Case {
        const char* name;
        std::vector<std::string> callers;
        std::vector<std::string> titles;
        std::optional<std::string> meeting;
    };
    const Case cases[] = {
        {"Slack and Zoom: Zoom's row comes first",
         {"com.tinyspeck.slackmacgap", "us.zoom.xos"},
         {},
         "Zoom"},
        {"Teams with more letters", {"com.microsoft.teams2"}, {}, "Microsoft Teams"},
        {"Zoom's own desktop entry", {"zoom"}, {}, "Zoom"},
        {"Slack's Flatpak", {"com.slack.slack"}, {}, "Slack"},
        {"Meet, a dash", {"chromium"}, {"Meet \u2013 abc-defg-hij"}, "Google Meet"},
        {"Meet, a colon", {"org.chromium.chromium"}, {"Meet: Weekly"}, "Google Meet"},
        {"Meeting is no Meet", {"firefox-esr"}, {"Meeting notes - Docs"}, std::nullopt},
        {"zoom meeting in lower case", {"google-chrome"}, {"my zoom meeting"}, std::nullopt},
        {"a huddle outside Slack", {"chromium"}, {"Huddle with Ana"}, std::nullopt},
        {"a Slack huddle", {"chromium"}, {"Huddle: design - Slack"}, "Slack"},
        {"the second window names it",
         {"chromium"},
         {"Inbox", "Call | Microsoft Teams"},
         "Microsoft Teams"},
        {"a browser and then another app",
         {"chromium", "com.example.recorder"},
         {"Zoom Meeting"},
         "Zoom"},
        {"no callers", {}, {"Zoom Meeting"}, std::nullopt},
        {"no browser", {"com.example.recorder"}, {"Zoom Meeting"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int reads = 0;
        auto titles = [&] {
            ++reads;
            return c.titles;
        };
        EXPECT_EQ(MeetingCatalog::meeting(c.callers, titles), c.meeting);
        const bool browser = !c.callers.empty() && MeetingCatalog::isBrowser(c.callers.front());
        EXPECT_EQ(reads, browser ? 1 : 0) << "the windows are read only for a browser";
    }
}

namespace {

using torvane::platform::desktopapps::RunningProcess;
using torvane::platform::desktopapps::SimulatedDesktopApps;
using torvane::platform::windows::SimulatedDesktop;
using torvane::platform::windows::WindowInfo;
using torvane::platform::xdg::DesktopEntry;

DesktopEntry entry(std::string id, std::string exec) {
    DesktopEntry e;
    e.id = std::move(id);
    e.type = "Application";
    e.exec = std::move(exec);
    e.location = "/usr/share/applications/" + e.id + ".desktop";
    return e;
}

RunningProcess process(std::int32_t pid, std::string exe) {
    RunningProcess p;
    p.pid = pid;
    p.executablePath = exe;
    p.commandName = exe;
    return p;
}

} // namespace

TEST(MeetingApps, ClientsAreNamedByTheirProcessTheirParentOrElseTheirSandbox) {
    SimulatedDesktopApps apps;
    apps.setInstalled({entry("Zoom", "/opt/zoom/ZoomLauncher"), entry("chromium", "chromium")});
    apps.setProcesses({process(100, "/usr/lib/chromium/chromium")});
    apps.setBackgroundProcesses({process(101, "/usr/lib/chromium/chromium"),
                                 process(200, "/opt/zoom/ZoomLauncher"),
                                 process(300, "/usr/bin/parecord"), process(301, "/usr/bin/bash")});
    apps.setParent(101, 100);
    apps.setParent(300, 301);
    MeetingApps named({&apps, nullptr, 1, {}});
    struct Case {
        const char* name;
        ClientFacts facts;
        std::string identifier;
    };
    const Case cases[] = {
        {"the desktop entry of its program", {200, "ZoomLauncher", "", "", ""}, "zoom"},
        {"a browser's audio helper is the browser", {101, "chromium", "", "", ""}, "chromium"},
        {"a program without an entry is not its terminal's",
         {300, "parecord", "", "org.example.id", ""},
         "org.example.id"},
        {"a sandboxed client's id of another namespace",
         {101, "zoom", "us.zoom.Zoom", "", ""},
         "us.zoom.zoom"},
        {"no process: the id it gives itself",
         {std::nullopt, "x", "", "Org.Example.App", ""},
         "org.example.app"},
        {"nothing to go by", {std::nullopt, "", "", "", "Some Name"}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(named.identifierOf(c.facts), c.identifier) << c.name;
    }
}

TEST(MeetingApps, ExcludedAppsAreNeitherReadForTitlesNorCountedAsTheCallsProcesses) {
    SimulatedDesktopApps apps;
    apps.setInstalled({entry("chromium", "chromium"), entry("Zoom", "zoom"),
                       entry("firefox-esr", "firefox-esr")});
    apps.setProcesses({process(100, "/usr/lib/chromium/chromium"), process(200, "/opt/zoom"),
                       process(300, "/usr/lib/firefox-esr/firefox-esr"),
                       process(201, "/opt/zoom")});
    SimulatedDesktop desktop;
    auto window = [](std::int32_t pid, int layer, std::string name) {
        WindowInfo w;
        w.ownerPID = pid;
        w.layer = layer;
        w.name = std::move(name);
        return w;
    };
    desktop.setWindows({window(100, 0, "Meet \u2013 standup"), window(100, 3, "a menu"),
                        window(100, 0, ""), window(200, 0, "Zoom Meeting"),
                        window(300, 0, "Private tab")});
    std::set<std::string> excluded{"firefox-esr"};
    MeetingApps named(
        {&apps, &desktop, 1, [&](const std::string& id) { return excluded.count(id) > 0; }});
    EXPECT_EQ(named.browserWindowTitles(), std::vector<std::string>{"Meet \u2013 standup"});
    EXPECT_EQ(named.pids({"zoom"}), (std::vector<std::int32_t>{200, 201}));
    excluded.insert("zoom");
    EXPECT_TRUE(named.pids({"zoom"}).empty());
}
