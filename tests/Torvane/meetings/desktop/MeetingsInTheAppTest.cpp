// Meetings recorded by the running app, as the run command starts it on the test desktop (a
// system tray, the stand-in host and identity provider, a user who has finished setup and signs
// in): the tray's "Record Meeting" records in person from the microphone, or the call of a
// meeting app together with that app's own sound, and each pair of chunks reaches the stand-in
// host as a "meeting.transcribe" request (which it checks and journals), the last one ending the
// recording, on the user's stop or when the call ends. Without a sound server the run command
// starts a private one for the run. The app records in chunks of a few seconds here, and waits
// a few seconds for the user's mute state, instead of half a minute each.

#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/WindowServer.h"
#include "tests/Torvane/meetings/ChunkFileReader.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/ElementSearch.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"
#include "tests/desktop/TrayMenuReader.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <vector>

using namespace torvane::platform;
using namespace torvane::platform::ax;
using torvane::testing::PeerApp;
using torvane::testing::PopupWatcher;
using torvane::testing::ProcessEnding;
using torvane::testing::textValue;
using torvane::testing::waitUntil;
namespace fs = std::filesystem;

namespace {

// The app's chunk length and mute grace on this desktop, in seconds: chunks come while the test
// goes on, so only the first is looked for by its number.
constexpr int chunkSeconds = 8;
constexpr int muteGraceSeconds = 3;

const AtspiAccessibility& bus() {
    return *desktopBackends().atspi;
}

QString source(const QString& relative) {
    return QDir(QString::fromLocal8Bit(std::getenv("TORVANE_SOURCE_DIR"))).filePath(relative);
}
QString binary(const QString& relative) {
    return QDir(QString::fromLocal8Bit(std::getenv("TORVANE_BINARY_DIR"))).filePath(relative);
}

std::string readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The app that the run command started, once it runs (its setup run is not it): a child of the
// run whose program is the app and whose command line is no "--setup".
std::optional<pid_t> appOf(pid_t run, const QString& program) {
    const QString app = QFileInfo(program).canonicalFilePath();
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(run));
    for (const auto& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::istringstream ids(readText(tasks.filePath(task + "/children")));
        for (pid_t child; ids >> child;) {
            if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(child)).canonicalFilePath() != app) {
                continue;
            }
            const auto arguments = readText(QStringLiteral("/proc/%1/cmdline").arg(child));
            if (!arguments.empty() && arguments.find("--setup") == std::string::npos) {
                return child;
            }
        }
    }
    return std::nullopt;
}

// A build folder at `to` that is the one at `from` without `left`, a file below lib/: the
// program is a hard link (so that it finds what lies beside it here), everything else a
// symbolic link.
bool mirrorWithout(const fs::path& from, const fs::path& to, const fs::path& left) {
    std::error_code error;
    for (const auto& e : fs::directory_iterator(from, error)) {
        const auto name = e.path().filename();
        if (name == "bin" || name == "lib") {
            continue;
        }
        fs::create_symlink(e.path(), to / name, error);
        if (error) {
            return false;
        }
    }
    fs::create_directories(to / "bin");
    fs::create_hard_link(from / "bin/Torvane", to / "bin/Torvane", error);
    if (error) {
        return false;
    }
    // Each folder on the way to the file left out is made; whatever else is linked.
    const std::function<bool(const fs::path&)> copy = [&](const fs::path& relative) {
        fs::create_directories(to / relative);
        for (const auto& e : fs::directory_iterator(from / relative, error)) {
            const fs::path inner = relative / e.path().filename();
            if (inner == left) {
                continue;
            }
            const auto leftPart = left.lexically_relative(inner);
            if (e.is_directory() && !leftPart.empty() && *leftPart.begin() != "..") {
                if (!copy(inner)) {
                    return false;
                }
            } else {
                fs::create_symlink(e.path(), to / inner, error);
                if (error) {
                    return false;
                }
            }
        }
        return true;
    };
    return copy("lib");
}

// The permission bits of a path, without following a link.
unsigned modeOf(const fs::path& path) {
    struct stat s {};
    return ::lstat(path.c_str(), &s) == 0 ? unsigned(s.st_mode & 07777) : 0u;
}

// The app's folder for short-lived files: the desktop's runtime folder's "torvane".
fs::path privateFolder() {
    return fs::path(std::getenv("XDG_RUNTIME_DIR")) / "torvane";
}

// The chunk files in the app's private folder.
std::vector<fs::path> chunkFiles() {
    std::vector<fs::path> out;
    std::error_code error;
    for (const auto& e : fs::directory_iterator(privateFolder(), error)) {
        if (e.path().filename().string().rfind("torvane-meeting-", 0) == 0) {
            out.push_back(e.path());
        }
    }
    return out;
}

// The first element under `root` with `role` whose title or value holds `part`.
std::optional<Element> elementWith(const Element& root, const std::string& role,
                                   const std::string& part) {
    return torvane::testing::findElementHolding(bus(), root, role, part);
}

// A user who has finished setup starts the app through the run command and signs in at the
// stand-in provider; the stand-in host journals what the meeting requests carried.
class MeetingsInTheApp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(desktopBackends().atspi, nullptr) << desktopBackends().reason;
        if (std::getenv("TORVANE_TEST_DESKTOP_TRAY") == nullptr) {
            GTEST_SKIP() << "this desktop has no system tray";
        }
        if (QFile::exists(binary("share/torvane/GoogleService-Info.json"))) {
            GTEST_SKIP() << "this build has an identity provider of its own";
        }
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString folder = home.filePath(QString::fromLatin1(name));
            QDir().mkpath(folder);
            ::setenv(name, folder.toLocal8Bit().constData(), 1);
        }
        // Setup and its walkthrough were finished on an earlier run: no walkthrough holds the
        // presses back.
        QDir().mkpath(home.filePath("XDG_CONFIG_HOME/Torvane"));
        std::ofstream(home.filePath("XDG_CONFIG_HOME/Torvane/Torvane.conf").toStdString())
            << "[General]\nhasCompletedOnboarding=true\n"
               "onboarding.firstSuggestionV2Completed=true\n";
        ::setenv("TORVANE_RUNTIME_JOURNAL", journal().toLocal8Bit().constData(), 1);
        ::setenv("TORVANE_BUILD_DIR", binary("").toLocal8Bit().constData(), 1);
        ::setenv("TORVANE_RUN_SKIP_BUILD", "1", 1);
        ::setenv("TORVANE_MEETING_CHUNK_SECONDS", std::to_string(chunkSeconds).c_str(), 1);
        ::setenv("TORVANE_MEETING_MUTE_GRACE_SECONDS", std::to_string(muteGraceSeconds).c_str(), 1);
        // The meetings' own lines, which the test follows; the app's warnings still show.
        ::setenv("QT_LOGGING_RULES", "torvane.meetings.info=true", 1);
        keyring = std::make_unique<PeerApp>(PeerApp::startKeyring());
        ASSERT_TRUE(waitUntil(torvane::testing::secretsServed)) << "the keyring did not start";
        popups = std::make_unique<PopupWatcher>();
        tone = fs::path(home.filePath("tone.wav").toStdString());
        torvane::meetings::testing::writeTone(tone, 2.0, 0.5f);
    }
    void TearDown() override {
        for (auto* peer : {voice.get(), call.get()}) {
            if (peer) {
                peer->stop();
            }
        }
        // The run command quits the app and ends its stand-ins (and its sound server), and ends
        // as the app did: a quit in order, with status 0.
        if (run && !IsSkipped()) {
            EXPECT_EQ(run->stop(), ProcessEnding::exited(0)) << "how the app ended";
        }
        run.reset();
        popups.reset();
        keyring.reset();
        EXPECT_TRUE(waitUntil([] { return !torvane::testing::secretsServed(); }));
    }

    QString journal() const { return home.filePath("journal"); }

    // Starts the run command (its standard error with its output, where the app's lines go),
    // signs in, and waits until the app watches for calls: the session is ready.
    void startAndSignIn(std::vector<std::string>* seen = nullptr) {
        run = std::make_unique<PeerApp>(PeerApp::start(
            "bash", {"-c", "exec bash \"$0\" 2>&1", source("scripts/run.sh").toStdString()}));
        if (std::getenv("PULSE_SERVER")) {
            ASSERT_TRUE(run->waitForLine("run: no sound server; starting a private one"));
            const auto server = run->waitForLine("run: the app's sound server is ");
            ASSERT_TRUE(server) << "the private sound server did not start";
            // The test speaks on the run's server from now on.
            ::setenv("PULSE_SERVER", server->substr(server->rfind(' ') + 1).c_str(), 1);
        }
        ASSERT_TRUE(run->waitForLine("run: this build has no identity provider of its own"));
        ASSERT_TRUE(waitUntil([&] { return (app = appOf(run->pid(), program)).has_value(); }))
            << "the run command started no app";
        const auto window = torvane::testing::waitForWindow(bus(), *app, "Torvane");
        ASSERT_TRUE(window) << "the main window never showed on the accessibility bus";
        std::optional<Element> signIn;
        ASSERT_TRUE(waitUntil([&] {
            signIn =
                torvane::testing::findElement(bus(), *window, "AXButton", "Sign in with Google");
            return signIn.has_value();
        })) << "the sign-in button never showed";
        ASSERT_TRUE(
            waitUntil([&] { return bus().performAction(*signIn, "AXPress") == AXError::success; }));
        ASSERT_TRUE(appLine("[meeting] watching for calls", std::chrono::seconds(60), seen))
            << "the session never became ready";
    }

    // The Home opens on its dock page; the sidebar's "All chats" shows the log of every chat
    // and meeting, as a person does to find an older one.
    void showAllChats(const Element& window) {
        std::optional<Element> row;
        ASSERT_TRUE(waitUntil([&] {
            row = torvane::testing::findElement(bus(), window, "AXButton", "All chats");
            return row.has_value();
        })) << "the sidebar's \"All chats\" never showed";
        ASSERT_TRUE(
            waitUntil([&] { return bus().performAction(*row, "AXPress") == AXError::success; }));
    }

    // Waits for a line of the app's meetings.
    std::optional<std::string>
    appLine(const std::string& text, std::chrono::milliseconds deadline = std::chrono::seconds(30),
            std::vector<std::string>* before = nullptr) {
        return run->waitForLine("torvane.meetings: " + text, deadline, before);
    }

    // Plays the tone into the microphone over and over.
    void speak() {
        voice = std::make_unique<PeerApp>(PeerApp::start(
            "sh", {"-c", "while paplay --device=mic_in \"$0\"; do :; done", tone.string()}));
    }

    void pressInTray(const std::string& title) {
        ASSERT_TRUE(torvane::testing::pressTrayItem(*popups, *app, title))
            << "the tray menu has no enabled \"" << title << "\"";
    }

    // The "meeting.transcribe" requests the stand-in host took, in order.
    std::vector<QJsonObject> requests() const {
        std::vector<QJsonObject> out;
        std::istringstream lines(readText(journal()));
        const std::string prefix = "meeting.transcribe ";
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(prefix, 0) == 0) {
                out.push_back(
                    QJsonDocument::fromJson(QByteArray::fromStdString(line.substr(prefix.size())))
                        .object());
            }
        }
        return out;
    }
    // The request with `sequence`, once the stand-in has it.
    std::optional<QJsonObject> request(int sequence, std::chrono::milliseconds deadline) {
        std::optional<QJsonObject> found;
        waitUntil(
            [&] {
                for (const auto& r : requests()) {
                    if (r.value("sequence").toInt(-1) == sequence) {
                        found = r;
                    }
                }
                return found.has_value();
            },
            deadline);
        return found;
    }
    // The request that ends the recording, once the stand-in has it: it is the last, and the
    // requests before it came in order.
    std::optional<QJsonObject> ending(std::chrono::milliseconds deadline) {
        std::optional<QJsonObject> found;
        waitUntil(
            [&] {
                const auto all = requests();
                if (!all.empty() && all.back().value("ends").toBool()) {
                    found = all.back();
                }
                return found.has_value();
            },
            deadline);
        const auto all = requests();
        for (std::size_t i = 0; found && i < all.size(); ++i) {
            EXPECT_EQ(all[i].value("sequence").toInt(-1), int(i)) << readText(journal());
            EXPECT_EQ(all[i].value("ends").toBool(), i + 1 == all.size()) << readText(journal());
        }
        return found;
    }

    // The seconds of audio of `stream` ("mic", "system") a request carried; 0 without any.
    static double secondsOf(const QJsonObject& request, const char* stream) {
        return request.value("audio")
                   .toObject()
                   .value(stream)
                   .toObject()
                   .value("durationMs")
                   .toDouble() /
               1000.0;
    }

    // Saves the app's window titled "Torvane" as build/screenshots/meetings-<name>.png, for a
    // person to look at.
    void picture(const std::string& name, const std::string& title = "Torvane") {
        const auto* windows = desktopBackends().windows;
        const auto list = windows->windowList(windows::onScreenOnly, 0);
        for (const auto& w : list.value_or(std::vector<windows::WindowInfo>{})) {
            if (w.ownerPID == app && w.name == title && w.number) {
                const auto image = windows->hardwareCaptureWindow(*w.number);
                ASSERT_TRUE(image);
                const auto dir = binary("screenshots");
                QDir().mkpath(dir);
                EXPECT_TRUE(
                    image->save(dir + "/meetings-" + QString::fromStdString(name) + ".png"));
                return;
            }
        }
        ADD_FAILURE() << "the app shows no window titled " << title;
    }

    QTemporaryDir home;
    // The app the run command starts, and the build folder it is in when not the build's own;
    // the folder outlives the run.
    QString program = QStringLiteral(TORVANE_APP);
    std::unique_ptr<QTemporaryDir> tree;
    fs::path tone;
    std::unique_ptr<PeerApp> keyring;
    std::unique_ptr<PopupWatcher> popups;
    std::unique_ptr<PeerApp> run;
    std::unique_ptr<PeerApp> voice;
    std::unique_ptr<PeerApp> call;
    std::optional<pid_t> app;
};

TEST_F(MeetingsInTheApp, TheTrayRecordsInPersonOnTheRunsOwnSoundServerPausesResumesAndStops) {
    // No sound server answers the run command.
    ::setenv("PULSE_SERVER", home.filePath("no-server").toLocal8Bit().constData(), 1);
    ASSERT_NO_FATAL_FAILURE(startAndSignIn());
    speak();
    ASSERT_NO_FATAL_FAILURE(pressInTray("Record Meeting"));
    ASSERT_TRUE(appLine("[meeting] recording in person"));

    const auto first = request(0, std::chrono::seconds(60));
    ASSERT_TRUE(first) << "no chunk reached the stand-in host: " << readText(journal());
    EXPECT_TRUE(first->value("inPerson").toBool());
    EXPECT_FALSE(first->value("ends").toBool());
    // A chunk's audio starts once the capture runs, a moment after its wait.
    EXPECT_NEAR(secondsOf(*first, "mic"), chunkSeconds, 3.0);
    EXPECT_EQ(secondsOf(*first, "system"), 0.0) << "in person there is no call to hear";
    // While the recording goes on its chunks wait in the app's private folder.
    EXPECT_EQ(modeOf(privateFolder()), 0700u);
    std::vector<fs::path> waiting;
    EXPECT_TRUE(waitUntil([&] { return !(waiting = chunkFiles()).empty(); }));
    for (const auto& file : waiting) {
        EXPECT_EQ(modeOf(file), 0600u) << file;
    }

    // A pause sends what was recorded so far; the tray then offers to resume, and the
    // recording goes on under the same id.
    const auto sentBefore = int(requests().size());
    ASSERT_NO_FATAL_FAILURE(pressInTray("Pause Meeting Recording"));
    const auto paused = request(sentBefore, std::chrono::seconds(30));
    ASSERT_TRUE(paused) << readText(journal());
    EXPECT_FALSE(paused->value("ends").toBool());
    EXPECT_EQ(paused->value("recordingId"), first->value("recordingId"));
    ASSERT_NO_FATAL_FAILURE(pressInTray("Resume Meeting Recording"));
    ASSERT_NO_FATAL_FAILURE(pressInTray("Stop Meeting Recording"));
    ASSERT_TRUE(appLine("[meeting] recording stopped: user"));
    const auto last = ending(std::chrono::seconds(30));
    ASSERT_TRUE(last) << readText(journal());
    EXPECT_EQ(last->value("recordingId"), first->value("recordingId"));
    EXPECT_TRUE(waitUntil([] { return chunkFiles().empty(); }))
        << "the delivered chunks are removed";
    // The host told of the recorded meeting, which the Home's log now lists by its length in
    // the log's short form.
    const auto window = torvane::testing::waitForWindow(bus(), *app, "Torvane");
    ASSERT_TRUE(window);
    EXPECT_TRUE(waitUntil([&] {
        return torvane::testing::findElement(bus(), *window, "AXButton", "1-min meeting")
            .has_value();
    })) << "the Home lists no recorded meeting";
    picture("home-recorded");
}

// A build whose sound module is missing: the app says which module could not be loaded and why,
// the tray's "Record Meeting" shows disabled, and the app runs on.
TEST_F(MeetingsInTheApp, WithoutItsSoundModuleTheAppSaysWhyAndTheTrayCannotRecord) {
    tree = std::make_unique<QTemporaryDir>(binary("tests/without-sound-XXXXXX"));
    const fs::path module = "lib/torvane/libtorvane-sound.so";
    ASSERT_TRUE(fs::exists(fs::path(binary("").toStdString()) / module)) << "the build has none";
    ASSERT_TRUE(mirrorWithout(binary("").toStdString(), tree->path().toStdString(), module));
    program = tree->filePath("bin/Torvane");
    ::setenv("TORVANE_BUILD_DIR", tree->path().toLocal8Bit().constData(), 1);
    ::setenv("PULSE_SERVER", home.filePath("no-server").toLocal8Bit().constData(), 1);
    std::vector<std::string> seen;
    ASSERT_NO_FATAL_FAILURE(startAndSignIn(&seen));
    const std::string said = "torvane.audio: [audio] the sound module " +
                             (fs::path(tree->path().toStdString()) / module).string() +
                             " could not be loaded: ";
    std::optional<std::string> line;
    for (const auto& l : seen) {
        if (l.rfind(said, 0) == 0) {
            line = l;
        }
    }
    if (!line) {
        line = run->waitForLine(said);
    }
    ASSERT_TRUE(line) << "the log does not say which module is missing";
    EXPECT_NE(line->find("No such file or directory"), std::string::npos) << *line;

    const auto menu = torvane::testing::openTrayMenu(*popups, *app);
    std::optional<torvane::testing::MenuEntry> record;
    for (const auto& [item, element] : torvane::testing::itemsOf(menu)) {
        if (item.title == "Record Meeting") {
            record = item;
        }
    }
    ASSERT_TRUE(record) << "the tray lists no \"Record Meeting\"";
    EXPECT_FALSE(record->enabled) << "the tray offers a recording that cannot be made";
}

TEST_F(MeetingsInTheApp, TheTrayRecordsAMeetingAppsCallWithItsSoundUntilTheCallEnds) {
    // The call app is Zoom's desktop entry's program, on the desktop's sound server.
    const QString entries = home.filePath("XDG_DATA_HOME/applications");
    QDir().mkpath(entries);
    std::ofstream((entries + "/zoom.desktop").toStdString())
        << "[Desktop Entry]\nType=Application\nName=Zoom\nExec="
        << binary("tests/torvane-fake-call").toStdString() << "\n";
    ::unsetenv("PULSE_SERVER");
    ASSERT_NO_FATAL_FAILURE(startAndSignIn());
    call =
        std::make_unique<PeerApp>(PeerApp::start(binary("tests/torvane-fake-call").toStdString()));
    ASSERT_TRUE(call->waitForLine("ready"));
    ASSERT_TRUE(appLine("[meeting] a call started in Zoom"));
    speak();
    ASSERT_NO_FATAL_FAILURE(pressInTray("Record Meeting"));
    ASSERT_TRUE(appLine("[meeting] recording the call in Zoom"));

    const auto first = request(0, std::chrono::seconds(60));
    ASSERT_TRUE(first) << "no chunk reached the stand-in host: " << readText(journal());
    EXPECT_FALSE(first->value("inPerson").toBool());
    EXPECT_NEAR(secondsOf(*first, "system"), chunkSeconds, 3.0)
        << "the call app's own sound: " << readText(journal());
    // This call app shows no mute control to read: the microphone stays closed.
    EXPECT_EQ(secondsOf(*first, "mic"), 0.0);

    // The call ends: the recording ends with it, by itself.
    call->send("quit");
    EXPECT_EQ(call->wait(), ProcessEnding::exited(0));
    ASSERT_TRUE(appLine("[meeting] the call ended"));
    ASSERT_TRUE(appLine("[meeting] recording stopped: mic_off"));
    const auto last = ending(std::chrono::seconds(30));
    ASSERT_TRUE(last) << readText(journal());
    EXPECT_EQ(last->value("recordingId"), first->value("recordingId"));
    // Past the mute grace, still unable to tell whether the user is muted, the recording says
    // why it carries none of the microphone.
    EXPECT_TRUE(last->value("micUnreadable").toBool());
    EXPECT_EQ(secondsOf(*last, "mic"), 0.0);
    // The tray records again, now in person; the app's quit ends that recording too, and its
    // last chunk reaches the stand-in host before the host goes.
    ASSERT_NO_FATAL_FAILURE(pressInTray("Record Meeting"));
    ASSERT_TRUE(appLine("[meeting] recording in person"));
    EXPECT_EQ(run->stop(), ProcessEnding::exited(0)) << "how the app ended";
    const auto after = requests();
    ASSERT_FALSE(after.empty());
    const auto second = after.back().value("recordingId");
    EXPECT_NE(second, first->value("recordingId"));
    EXPECT_TRUE(after.back().value("ends").toBool());
    EXPECT_TRUE(after.back().value("inPerson").toBool());
    // The new recording's requests are numbered from 0 again.
    for (const auto& r : after) {
        if (r.value("recordingId") == second) {
            EXPECT_EQ(r.value("sequence").toInt(-1), 0) << readText(journal());
            break;
        }
    }
}

TEST_F(MeetingsInTheApp, TheHomeOpensEachMeetingOnItsPageWithNotesTranscriptAndControls) {
    ::setenv("PULSE_SERVER", home.filePath("no-server").toLocal8Bit().constData(), 1);
    ASSERT_NO_FATAL_FAILURE(startAndSignIn());
    const auto window = torvane::testing::waitForWindow(bus(), *app, "Torvane");
    ASSERT_TRUE(window);
    // The open meeting's page, where its controls are looked for; the window for the rest.
    const auto scope = [&](const std::string& role) {
        if (role == "AXButton" || role == "AXRadioButton" || role == "AXLink" ||
            role == "AXStaticText") {
            if (auto page = torvane::testing::findElement(bus(), *window, "AXGroup", "Meeting")) {
                return *page;
            }
        }
        return *window;
    };
    const auto waitFor = [&](const std::string& role, const std::string& part) {
        std::optional<Element> found;
        waitUntil([&] { return (found = elementWith(scope(role), role, part)).has_value(); });
        return found;
    };
    const auto openItem = [&](const std::string& title) {
        // A narrow Home shows the open thread instead of the log: close it first.
        if (auto close = torvane::testing::findElement(bus(), *window, "AXButton", "Close chat");
            close && !elementWith(*window, "AXButton", title)) {
            bus().performAction(*close, "AXPress");
        }
        std::optional<Element> found;
        ASSERT_TRUE(waitUntil([&] {
            return (found = torvane::testing::findElement(bus(), *window, "AXButton", title))
                .has_value();
        })) << "no item "
            << title;
        ASSERT_TRUE(
            waitUntil([&] { return bus().performAction(*found, "AXPress") == AXError::success; }));
    };
    const auto press = [&](const std::string& role, const std::string& part) {
        const auto found = waitFor(role, part);
        ASSERT_TRUE(found) << "no " << role << " \"" << part << "\"";
        ASSERT_TRUE(
            waitUntil([&] { return bus().performAction(*found, "AXPress") == AXError::success; }));
    };

    // A meeting with notes: the warnings, the notes as text, the switch with Notes chosen, and
    // the one link of what came from outside the meeting.
    ASSERT_NO_FATAL_FAILURE(showAllChats(*window));
    ASSERT_NO_FATAL_FAILURE(openItem("Design review"));
    EXPECT_TRUE(waitFor("AXStaticText", "These notes were made from interrupted audio"));
    EXPECT_TRUE(waitFor("AXStaticText", "Your mic wasn't recorded"));
    const auto notes = waitFor("AXStaticText", "We agreed on the new onboarding flow");
    ASSERT_TRUE(notes) << "the notes are not readable as text";
    EXPECT_NE(textValue(bus(), *notes).find("\u2022\tShip the three-step flow"), std::string::npos);
    EXPECT_TRUE(waitFor("AXLink", "https://research.example.com/onboarding"));
    EXPECT_FALSE(elementWith(scope("AXLink"), "AXLink", "docs.example.com"))
        << "only outside links";
    EXPECT_FALSE(elementWith(scope("AXLink"), "AXLink", "example.org"));
    picture("page-notes");
    // The switch's segments are tabs, and a screen reader hears which one is chosen: Notes at
    // first, Transcript once pressed, and still Transcript when it is pressed again.
    const torvane::testing::ScreenReader reader;
    const auto chosen = [&](const std::string& shown) {
        return waitUntil([&] {
            const auto notesTab = waitFor("AXRadioButton", "Notes");
            const auto transcriptTab = waitFor("AXRadioButton", "Transcript");
            return notesTab && transcriptTab &&
                   reader.states(*notesTab).count("checked") == (shown == "Notes" ? 1u : 0u) &&
                   reader.states(*transcriptTab).count("checked") ==
                       (shown == "Transcript" ? 1u : 0u);
        });
    };
    EXPECT_TRUE(chosen("Notes")) << "the bus does not hear Notes chosen";
    ASSERT_NO_FATAL_FAILURE(press("AXRadioButton", "Transcript"));
    const auto transcript = waitFor("AXStaticText", "Call audio");
    ASSERT_TRUE(transcript) << "the transcript is not readable as text";
    EXPECT_NE(textValue(bus(), *transcript).find("The skip button should stay on every step."),
              std::string::npos);
    EXPECT_TRUE(chosen("Transcript")) << "the bus does not hear Transcript chosen";
    ASSERT_NO_FATAL_FAILURE(press("AXRadioButton", "Transcript"));
    EXPECT_TRUE(chosen("Transcript")) << "pressing the chosen segment unchose it";
    EXPECT_TRUE(waitFor("AXStaticText", "Call audio"));
    picture("page-transcript");

    // Failed notes are made again by "Retry"; the stand-in then makes them.
    ASSERT_NO_FATAL_FAILURE(openItem("Interview"));
    EXPECT_TRUE(waitFor("AXStaticText", "Notes could not be created."));
    picture("page-failed");
    ASSERT_NO_FATAL_FAILURE(press("AXButton", "Retry"));
    EXPECT_TRUE(waitFor("AXStaticText", "Notes of the meeting."));
    picture("page-failed-retried");

    // Waiting notes are made from the transcript so far.
    ASSERT_NO_FATAL_FAILURE(openItem("Weekly sync"));
    EXPECT_TRUE(waitFor("AXStaticText", "There are no notes for this recording yet."));
    picture("page-waiting");
    ASSERT_NO_FATAL_FAILURE(press("AXButton", "Make notes from the transcript so far"));
    EXPECT_TRUE(waitFor("AXStaticText", "Notes of the meeting."));

    for (const auto& [item, line, name] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"Planning", "Torvane is writing the notes.", "page-due"},
             {"Retro", "The notes service timed out.", "page-due-error"},
             {"Stand-up", "Meeting notes are turned off in this version.", "page-off"},
             {"Quick chat", "There won't be notes for this recording.", "page-none"},
             {"Customer call", "Some audio is missing.", "page-missing"},
         }) {
        ASSERT_NO_FATAL_FAILURE(openItem(item));
        EXPECT_TRUE(waitFor("AXStaticText", line)) << item;
        picture(name);
    }
    ASSERT_NO_FATAL_FAILURE(openItem("Silent call"));
    EXPECT_TRUE(waitFor("AXStaticText", "Nothing was said in this recording."));
    ASSERT_NO_FATAL_FAILURE(press("AXRadioButton", "Transcript"));
    EXPECT_TRUE(waitFor("AXStaticText", "No transcript for this meeting."));
    picture("page-no-transcript");
}

TEST_F(MeetingsInTheApp, ACallsOfferIsStartedFromItsPageAndEndsWithNotes) {
    const QString entries = home.filePath("XDG_DATA_HOME/applications");
    QDir().mkpath(entries);
    std::ofstream((entries + "/zoom.desktop").toStdString())
        << "[Desktop Entry]\nType=Application\nName=Zoom\nExec="
        << binary("tests/torvane-fake-call").toStdString() << "\n";
    ::unsetenv("PULSE_SERVER");
    ASSERT_NO_FATAL_FAILURE(startAndSignIn());
    const auto window = torvane::testing::waitForWindow(bus(), *app, "Torvane");
    ASSERT_TRUE(window);
    // The open meeting's page, where its controls are looked for; the window for the rest.
    const auto scope = [&](const std::string& role) {
        if (role == "AXButton" || role == "AXLink" || role == "AXStaticText") {
            if (auto page = torvane::testing::findElement(bus(), *window, "AXGroup", "Meeting")) {
                return *page;
            }
        }
        return *window;
    };
    const auto waitFor = [&](const std::string& role, const std::string& part) {
        std::optional<Element> found;
        waitUntil([&] { return (found = elementWith(scope(role), role, part)).has_value(); });
        return found;
    };
    const auto openItem = [&](const std::string& title) {
        // A narrow Home shows the open thread instead of the log: close it first.
        if (auto close = torvane::testing::findElement(bus(), *window, "AXButton", "Close chat");
            close && !elementWith(*window, "AXButton", title)) {
            bus().performAction(*close, "AXPress");
        }
        std::optional<Element> found;
        ASSERT_TRUE(waitUntil([&] {
            return (found = torvane::testing::findElement(bus(), *window, "AXButton", title))
                .has_value();
        })) << "no item "
            << title;
        ASSERT_TRUE(
            waitUntil([&] { return bus().performAction(*found, "AXPress") == AXError::success; }));
    };
    const auto press = [&](const std::string& role, const std::string& part) {
        const auto found = waitFor(role, part);
        ASSERT_TRUE(found) << "no " << role << " \"" << part << "\"";
        ASSERT_TRUE(
            waitUntil([&] { return bus().performAction(*found, "AXPress") == AXError::success; }));
    };
    call =
        std::make_unique<PeerApp>(PeerApp::start(binary("tests/torvane-fake-call").toStdString()));
    ASSERT_TRUE(call->waitForLine("ready"));
    ASSERT_TRUE(appLine("[meeting] a call started in Zoom"));

    // The offer's page: the consent with its policy link, and "Start recording".
    ASSERT_NO_FATAL_FAILURE(openItem("Record meeting"));
    EXPECT_TRUE(waitFor("AXStaticText", "This meeting will be recorded and transcribed by"));
    EXPECT_TRUE(waitFor("AXLink", "Privacy Policy"));
    picture("page-offer");
    speak();
    ASSERT_NO_FATAL_FAILURE(press("AXButton", "Start recording"));
    ASSERT_TRUE(appLine("[meeting] recording the call in Zoom"));
    EXPECT_TRUE(waitFor("AXStaticText", "Torvane is transcribing (every 30 seconds)"));
    EXPECT_FALSE(torvane::testing::findElement(bus(), scope("AXButton"), "AXRadioButton", "Notes"))
        << "a live meeting has no switch";
    picture("page-call-recording");
    ASSERT_NO_FATAL_FAILURE(press("AXButton", "Pause"));
    EXPECT_TRUE(waitFor("AXStaticText", "Not recording. Resume or stop when you're ready."));
    picture("page-paused");
    ASSERT_NO_FATAL_FAILURE(press("AXButton", "Resume"));
    EXPECT_TRUE(waitFor("AXStaticText", "Torvane is transcribing"));

    // The call ends, and with it the recording; the notes are made from the transcript.
    call->send("quit");
    EXPECT_EQ(call->wait(), ProcessEnding::exited(0));
    ASSERT_TRUE(appLine("[meeting] recording stopped: mic_off"));
    ASSERT_NO_FATAL_FAILURE(press("AXButton", "Make notes from the transcript so far"));
    EXPECT_TRUE(waitFor("AXStaticText", "Notes of the meeting."));
    picture("page-call-notes");
}

TEST_F(MeetingsInTheApp, TheMeetingPageAtHomeZoomTwo) {
    std::ofstream(home.filePath("XDG_CONFIG_HOME/Torvane/Torvane.conf").toStdString(),
                  std::ios::app)
        << "homeZoom=2\n";
    const QString entries = home.filePath("XDG_DATA_HOME/applications");
    QDir().mkpath(entries);
    std::ofstream((entries + "/zoom.desktop").toStdString())
        << "[Desktop Entry]\nType=Application\nName=Zoom\nExec="
        << binary("tests/torvane-fake-call").toStdString() << "\n";
    ::unsetenv("PULSE_SERVER");
    ASSERT_NO_FATAL_FAILURE(startAndSignIn());
    const auto window = torvane::testing::waitForWindow(bus(), *app, "Torvane");
    ASSERT_TRUE(window);
    const auto page = [&] {
        auto found = torvane::testing::findElement(bus(), *window, "AXGroup", "Meeting");
        return found ? *found : *window;
    };
    const auto press = [&](const std::string& part) {
        std::optional<Element> found;
        ASSERT_TRUE(waitUntil([&] {
            return (found = elementWith(page(), "AXButton", part)) ||
                   (found = elementWith(page(), "AXRadioButton", part));
        })) << part;
        ASSERT_TRUE(
            waitUntil([&] { return bus().performAction(*found, "AXPress") == AXError::success; }));
    };
    const auto openItem = [&](const std::string& title) {
        // At this zoom the open thread takes the log's place: close it first.
        if (auto close = torvane::testing::findElement(bus(), *window, "AXButton", "Close chat")) {
            bus().performAction(*close, "AXPress");
        }
        // At this zoom the log does not show every row at once: a reader scrolls it by its
        // scroll bar, a step at a time from the top, until the row is listed.
        std::optional<Element> found;
        int step = 0;
        ASSERT_TRUE(waitUntil([&] {
            found = torvane::testing::findElement(bus(), *window, "AXButton", title);
            if (found) {
                return true;
            }
            const auto log = torvane::testing::findElement(bus(), *window, "AXList", "Home log");
            const auto bar = log ? torvane::testing::findElement(bus(), *log, "AXScrollBar",
                                                                 "Messages scroll bar")
                                 : std::nullopt;
            if (bar) {
                bus().setAttributeValue(*bar, "AXValue", Number{0.1 * (step++ % 11)});
            }
            return false;
        })) << "no item "
            << title;
        ASSERT_TRUE(
            waitUntil([&] { return bus().performAction(*found, "AXPress") == AXError::success; }));
    };
    const auto shows = [&](const std::string& part) {
        return waitUntil([&] { return elementWith(page(), "AXStaticText", part).has_value(); });
    };
    ASSERT_NO_FATAL_FAILURE(showAllChats(*window));
    ASSERT_NO_FATAL_FAILURE(openItem("Design review"));
    EXPECT_TRUE(shows("We agreed on the new onboarding flow"));
    picture("page-notes-zoom2");
    ASSERT_NO_FATAL_FAILURE(press("Transcript"));
    EXPECT_TRUE(shows("Call audio"));
    picture("page-transcript-zoom2");
    ASSERT_NO_FATAL_FAILURE(openItem("Interview"));
    EXPECT_TRUE(shows("Notes could not be created."));
    picture("page-failed-zoom2");
    ASSERT_NO_FATAL_FAILURE(openItem("Weekly sync"));
    EXPECT_TRUE(shows("There are no notes for this recording yet."));
    picture("page-waiting-zoom2");
    call =
        std::make_unique<PeerApp>(PeerApp::start(binary("tests/torvane-fake-call").toStdString()));
    ASSERT_TRUE(call->waitForLine("ready"));
    // The dock's card grows half as far as the Home: 1.5 here.
    const auto cardShows = [&](const std::string& part) {
        return waitUntil([&] {
            const auto card = torvane::testing::waitForWindow(bus(), *app, "Torvane dock card");
            return card && elementWith(*card, "AXStaticText", part).has_value();
        });
    };
    EXPECT_TRUE(cardShows("Let Torvane record this meeting for more context"));
    picture("dock-offer-zoom1.5", "Torvane dock card");
    ASSERT_NO_FATAL_FAILURE(openItem("Record meeting"));
    EXPECT_TRUE(shows("This meeting will be recorded and transcribed by"));
    picture("page-offer-zoom2");
    ASSERT_NO_FATAL_FAILURE(press("Start recording"));
    ASSERT_TRUE(appLine("[meeting] recording the call in Zoom"));
    EXPECT_TRUE(shows("Torvane is transcribing"));
    picture("page-recording-zoom2");
    {
        // A live recording's row opens its page when pressed; its card opens by hovering it.
        torvane::testing::DisplayLooker display;
        std::optional<Element> row;
        ASSERT_TRUE(waitUntil([&] {
            const auto rail = torvane::testing::waitForWindow(bus(), *app, "Torvane dock");
            return rail && (row = elementWith(*rail, "AXButton", "Recording")).has_value();
        }));
        const auto frame = torvane::testing::elementFrame(bus(), *row);
        display.movePointer(int(frame.x + frame.width / 2), int(frame.y + frame.height / 2));
        EXPECT_TRUE(cardShows("Torvane is recording your meeting in Zoom"));
        picture("dock-recording-zoom1.5", "Torvane dock card");
        display.movePointer(0, 0);
    }
    ASSERT_NO_FATAL_FAILURE(press("Pause"));
    EXPECT_TRUE(shows("Not recording."));
    picture("page-paused-zoom2");
    ASSERT_NO_FATAL_FAILURE(press("Stop recording"));
    ASSERT_TRUE(appLine("[meeting] recording stopped: user"));
}

TEST_F(MeetingsInTheApp, ACallIsOfferedOnTheDocksCardAndStartedThere) {
    const QString entries = home.filePath("XDG_DATA_HOME/applications");
    QDir().mkpath(entries);
    std::ofstream((entries + "/zoom.desktop").toStdString())
        << "[Desktop Entry]\nType=Application\nName=Zoom\nExec="
        << binary("tests/torvane-fake-call").toStdString() << "\n";
    ::unsetenv("PULSE_SERVER");
    ASSERT_NO_FATAL_FAILURE(startAndSignIn());
    // The dock's card, once it shows.
    const auto card = [&] {
        return torvane::testing::waitForWindow(bus(), *app, "Torvane dock card");
    };
    const auto inCard = [&](const std::string& role, const std::string& part) {
        std::optional<Element> found;
        waitUntil([&] {
            const auto window = card();
            return window && (found = elementWith(*window, role, part)).has_value();
        });
        return found;
    };
    const auto press = [&](const std::string& part) {
        const auto found = inCard("AXButton", part);
        ASSERT_TRUE(found) << "the card has no button \"" << part << "\"";
        ASSERT_TRUE(
            waitUntil([&] { return bus().performAction(*found, "AXPress") == AXError::success; }));
    };
    call =
        std::make_unique<PeerApp>(PeerApp::start(binary("tests/torvane-fake-call").toStdString()));
    ASSERT_TRUE(call->waitForLine("ready"));
    ASSERT_TRUE(appLine("[meeting] a call started in Zoom"));

    // The offer: its title, the consent with the policy's link, "Start recording" and "Not now".
    EXPECT_TRUE(inCard("AXStaticText", "Let Torvane record this meeting for more context"));
    EXPECT_TRUE(inCard("AXStaticText", "This meeting will be recorded and transcribed by"));
    EXPECT_TRUE(inCard("AXLink", "Privacy Policy"));
    EXPECT_TRUE(inCard("AXButton", "Not now"));
    picture("dock-offer", "Torvane dock card");
    speak();
    ASSERT_NO_FATAL_FAILURE(press("Start recording"));
    std::vector<std::string> before;
    const auto started = run->waitForLine("torvane.meetings: [meeting] recording the call in Zoom",
                                          std::chrono::seconds(30), &before);
    std::string said;
    for (const auto& line : before) {
        said += line + "\n";
    }
    ASSERT_TRUE(started) << "the app said:\n" << said;
    // A start closes the card; the recording goes on, and its page in the Home stops it.
    EXPECT_TRUE(waitUntil([&] {
        const auto window = card();
        return !window || !elementWith(*window, "AXButton", "Start recording");
    })) << "the card stays after a start";
    const auto window = torvane::testing::waitForWindow(bus(), *app, "Torvane");
    ASSERT_TRUE(window);
    std::optional<Element> item;
    ASSERT_TRUE(waitUntil([&] {
        return (item = torvane::testing::findElement(bus(), *window, "AXButton", "Recording"))
            .has_value();
    }));
    ASSERT_TRUE(
        waitUntil([&] { return bus().performAction(*item, "AXPress") == AXError::success; }));
    std::optional<Element> stop;
    ASSERT_TRUE(waitUntil([&] {
        const auto page = torvane::testing::findElement(bus(), *window, "AXGroup", "Meeting");
        return page && (stop = elementWith(*page, "AXButton", "Stop recording")).has_value();
    }));
    ASSERT_TRUE(
        waitUntil([&] { return bus().performAction(*stop, "AXPress") == AXError::success; }));
    ASSERT_TRUE(appLine("[meeting] recording stopped: user"));
}

} // namespace

int main(int argc, char** argv) {
    return torvane::testing::runDesktopTests(argc, argv);
}
