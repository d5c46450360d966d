// The shell's services against real sockets, a real HTTP server on the loopback address and real
// folders: one instance per user, the updater and its signature check, and the install that
// keeps the user's copy until the new one is whole.

#include "Torvane/session/WindowCoordinator.h"
#include "Torvane/shell/InstallLocation.h"
#include "Torvane/shell/SingleInstance.h"
#include "Torvane/shell/Updater.h"
#include "tests/Torvane/identity/LoopbackHttpServer.h"
#include "tests/Torvane/shell/ShellTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using ::testing::HasSubstr;

namespace {

// ---- the command line ---------------------------------------------------------------

// The built app, run as a user runs it from a terminal without a display.
struct Answer {
    bool finished = false;
    int status = -1; // -1: a signal ended it (a crash) or it did not end
    QString out;
    QString err;
};
Answer runApp(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(QDir(qEnvironmentVariable("TORVANE_BINARY_DIR")).filePath("bin/Torvane"), arguments);
    Answer answer;
    answer.finished = app.waitForFinished(60000);
    if (!answer.finished) {
        app.kill();
        app.waitForFinished();
    }
    answer.status =
        answer.finished && app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1;
    answer.out = QString::fromUtf8(app.readAllStandardOutput());
    answer.err = QString::fromUtf8(app.readAllStandardError());
    return answer;
}

QProcessEnvironment withoutDisplay() {
    auto environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(name);
    }
    return environment;
}

TEST(CommandLine, HelpAndVersionAnswerWithoutStartingTheApp) {
    const auto help = runApp({"--help"}, withoutDisplay());
    ASSERT_TRUE(help.finished) << "the app started instead of answering";
    EXPECT_EQ(help.status, 0) << help.err.toStdString();
    EXPECT_THAT(help.out.toStdString(),
                HasSubstr("Usage: Torvane [--autostart] [torvane:LINK...]"));
    EXPECT_THAT(help.out.toStdString(), HasSubstr("--setup"));
    const auto version = runApp({"--version"}, withoutDisplay());
    ASSERT_TRUE(version.finished) << "the app started instead of answering";
    EXPECT_EQ(version.status, 0);
    EXPECT_THAT(version.out.toStdString(),
                ::testing::MatchesRegex("Torvane [0-9.]+ \\(build [0-9]+\\)\n"));
}

TEST(CommandLine, SetupSaysWhereItInstalledWhatAndNeedsNoDisplay) {
    QTemporaryDir home;
    auto environment = withoutDisplay();
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    const auto setup = runApp({"--setup"}, environment);
    ASSERT_TRUE(setup.finished) << "the app started instead of installing";
    ASSERT_EQ(setup.status, 0) << setup.err.toStdString();
    const QString entry = home.filePath("data/applications/torvane.desktop");
    const QString mimeApps = home.filePath("config/mimeapps.list");
    const QString icons = home.filePath("data/icons/hicolor");
    EXPECT_EQ(setup.out, "setup: the desktop entry: " + entry + "\n" +
                             "setup: torvane: links open with it, by " + mimeApps + "\n" +
                             "setup: the app icon, in 8 sizes: " + icons +
                             "/<size>/apps/torvane.png\n");
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_THAT(text.toStdString(), HasSubstr("\nIcon=torvane\n"));
    const QString program =
        QFileInfo(QDir(qEnvironmentVariable("TORVANE_BINARY_DIR")).filePath("bin/Torvane"))
            .canonicalFilePath();
    if (!program.contains(' ')) {
        EXPECT_THAT(text.toStdString(), HasSubstr(("\nExec=" + program + " %u\n").toStdString()));
    }
    for (int side : {16, 48, 256}) {
        const QImage icon(QStringLiteral("%1/%2x%2/apps/torvane.png").arg(icons).arg(side));
        EXPECT_EQ(icon.size(), QSize(side, side));
    }
    EXPECT_TRUE(QFile::exists(mimeApps));
}

TEST(CommandLine, SetupThatCannotWriteSaysWhereAndFails) {
    QTemporaryDir home;
    // A file where the applications folder should be.
    QFile blocker(home.filePath("data"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto environment = withoutDisplay();
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    const auto setup = runApp({"--setup"}, environment);
    ASSERT_TRUE(setup.finished);
    EXPECT_EQ(setup.status, 1);
    EXPECT_THAT(setup.err.toStdString(),
                HasSubstr(("setup: the desktop entry could not be written to " +
                           home.filePath("data/applications/torvane.desktop"))
                              .toStdString()));
}

// ---- one instance per user --------------------------------------------------------

class Instances : public ::testing::Test {
protected:
    Instances() { runtime::testing::app(); }
    QTemporaryDir dir;
    QString path = dir.filePath("instance");
};

TEST_F(Instances, ALaterStartHandsItsLinksToTheRunningInstance) {
    SingleInstance running(path);
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::received);

    SingleInstance second(path);
    EXPECT_TRUE(second.othersRunning());
    EXPECT_FALSE(second.listen()) << "the socket belongs to the running instance";
    EXPECT_EQ(second.errorString(), "another instance answers on " + path);
    // The hand-over blocks, so it runs beside the event loop that serves it.
    auto handed = std::async(std::launch::async, [&] {
        return second.handOff({"torvane://invite/ABC", "torvane://chat/s#k"});
    });
    ASSERT_TRUE(spinUntil([&] { return received.count() == 1; }));
    EXPECT_TRUE(handed.get());
    EXPECT_EQ(received.at(0).at(0).toStringList(),
              (QStringList{"torvane://invite/ABC", "torvane://chat/s#k"}));
}

TEST_F(Instances, LinksAreHandedOnlyToAnInstanceOfTheSameUser) {
    SingleInstance running(path);
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::received);

    // To a start of another user this server is a stranger's, whose socket it must not feed.
    SingleInstance other(path);
    other.setUser(geteuid() + 1);
    EXPECT_FALSE(other.othersRunning());
    EXPECT_FALSE(other.handOff({"torvane://chat/s#secret-key"}));

    auto handed = std::async(std::launch::async,
                             [&] { return SingleInstance(path).handOff({"torvane://invite/A"}); });
    ASSERT_TRUE(spinUntil([&] { return received.count() == 1; }));
    EXPECT_TRUE(handed.get());
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{"torvane://invite/A"});
}

TEST_F(Instances, WithoutAPrivateRuntimeFolderThereIsNoSocket) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("private") && QDir(dir.path()).mkdir("shared"));
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("private"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("shared"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::ExeOther));
    ASSERT_TRUE(QFile::link(dir.filePath("private"), dir.filePath("link")));
    QFile(dir.filePath("file")).open(QIODevice::WriteOnly);
    const std::pair<QString, QString> folders[] = {
        {dir.filePath("private"), dir.filePath("private/torvane-instance")},
        {dir.filePath("shared"), ""},
        {dir.filePath("link"), ""},
        {dir.filePath("file"), ""},
        {dir.filePath("missing"), ""},
        {"relative", ""},
        {"", ""},
    };
    for (const auto& [folder, socket] : folders) {
        EXPECT_EQ(SingleInstance::pathIn(folder).toStdString(), socket.toStdString())
            << folder.toStdString();
    }

    // Nothing is made in the working folder, and nothing is handed over.
    SingleInstance none(SingleInstance::pathIn(""));
    EXPECT_FALSE(none.listen());
    EXPECT_EQ(none.errorString(), "there is no private runtime folder for the instance socket");
    EXPECT_FALSE(none.isListening());
    EXPECT_FALSE(none.othersRunning());
    EXPECT_FALSE(none.handOff({"torvane://invite/A"}));
}

TEST_F(Instances, NobodyListeningMeansNoHandOffAndAStaleSocketFileIsReplaced) {
    {
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    SingleInstance first(path);
    EXPECT_FALSE(first.othersRunning());
    EXPECT_FALSE(first.handOff({"torvane://invite/A"}));
    EXPECT_TRUE(first.listen());
}

TEST_F(Instances, TheWaitForAPreviousInstanceLooksEvery200MsAndGivesUpAfter30Seconds) {
    auto previous = std::make_unique<SingleInstance>(path);
    ASSERT_TRUE(previous->listen());
    SingleInstance next(path);
    auto timers = std::make_shared<runtime::ManualTimerSource>();
    bool done = false;
    // A lambda coroutine reaches its captures through the lambda, which must outlive it.
    auto waitBody = [&]() -> QCoro::Task<void> {
        co_await next.waitForPreviousInstance(timers);
        done = true;
    };
    auto wait = waitBody();
    for (int i = 0; i < 5; ++i) {
        timers->advance(std::chrono::milliseconds(200));
    }
    EXPECT_FALSE(done);
    previous.reset();
    timers->advance(std::chrono::milliseconds(200));
    EXPECT_TRUE(done) << "the first look after the previous instance quit";

    SingleInstance keeps(dir.filePath("other"));
    ASSERT_TRUE(keeps.listen());
    SingleInstance waiting(dir.filePath("other"));
    done = false;
    auto giveUpBody = [&]() -> QCoro::Task<void> {
        co_await waiting.waitForPreviousInstance(timers);
        done = true;
    };
    auto giveUp = giveUpBody();
    const auto start = timers->now();
    while (!done && timers->pendingCount() > 0) {
        // The running instance takes each look in its event loop, as it would.
        QCoreApplication::processEvents();
        timers->advance(*timers->untilNext());
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(timers->now() - start, std::chrono::seconds(30));
}

// ---- updates ----------------------------------------------------------------------

class Updates : public ::testing::Test {
protected:
    Updates() {
        server.answer = [this](const identity::test::LoopbackHttpServer::Request& request) {
            if (request.target == "/appcast.xml") {
                return std::optional(identity::test::LoopbackHttpServer::Answer{200, feed});
            }
            if (request.target == "/Torvane-43.deb" || request.target == "/download/") {
                return std::optional(identity::test::LoopbackHttpServer::Answer{200, download});
            }
            return std::optional(identity::test::LoopbackHttpServer::Answer{404, "{}"});
        };
    }

    std::unique_ptr<Updater> make(QByteArray publicKey) {
        Updater::Settings settings;
        settings.feed = QUrl(server.url() + "/appcast.xml");
        settings.publicKey = std::move(publicKey);
        settings.currentVersion = "42";
        settings.downloadFolder = dir.filePath("updates");
        auto updater = std::make_unique<Updater>(settings, network, timers, harness.defaults);
        updater->open = [this](const QString& path) {
            opened.push_back(path);
            return true;
        };
        return updater;
    }

    void serve(const QByteArray& signature) {
        feed = appcast(appcastItem("43", server.url() + "/Torvane-43.deb", signature));
    }

    // The application comes first: a network manager made before it never gets a reply (the
    // first of these tests to run in a process failed).
    QCoreApplication& application = runtime::testing::app();
    session::testing::SessionHarness harness{sourceDir()};
    identity::test::LoopbackHttpServer server;
    QNetworkAccessManager network;
    runtime::ManualTimerSource timers;
    QTemporaryDir dir;
    SigningKey key;
    QByteArray download = "the new build";
    QByteArray feed;
    std::vector<QString> opened;
};

TEST_F(Updates, ASignedDownloadIsSavedAndOpenedAndOnlyABackgroundFindShowsTheWindow) {
    serve(key.sign(download));
    auto updater = make(key.publicKey());
    QSignalSpy present(updater.get(), &Updater::presentRequested);

    updater->checkInBackground();
    ASSERT_TRUE(spinUntil([&] { return updater->status() == Updater::Status::available; }));
    EXPECT_EQ(present.count(), 1);
    EXPECT_EQ(updater->statusText(), "Torvane 43 is available.");

    updater->installUpdate();
    ASSERT_TRUE(spinUntil([&] { return updater->status() == Updater::Status::opened; }))
        << updater->statusText().toStdString();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], dir.filePath("updates/Torvane-43.deb"));
    QFile saved(opened[0]);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), download);
}

TEST_F(Updates, ADownloadThatTheKeyDoesNotSignIsNeverWrittenNorOpened) {
    struct Case {
        const char* name;
        QByteArray signature;
        QByteArray publicKey;
        const char* text;
        std::size_t requests;
    };
    SigningKey other;
    const Case cases[] = {
        {"another key's signature", other.sign(download), key.publicKey(),
         "The downloaded update is not signed by Torvane's key, so it was not opened.", 2},
        {"a signature of other bytes", key.sign("something else"), key.publicKey(),
         "The downloaded update is not signed by Torvane's key, so it was not opened.", 2},
        {"no key in the settings", key.sign(download), QByteArray(),
         "The update cannot be verified: the app's settings hold no key to check it with.", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.requests.clear();
        serve(c.signature);
        auto updater = make(c.publicKey);
        updater->checkForUpdates();
        ASSERT_TRUE(spinUntil([&] { return updater->status() == Updater::Status::available; }));
        updater->installUpdate();
        ASSERT_TRUE(spinUntil([&] { return updater->status() == Updater::Status::failed; }));
        EXPECT_EQ(updater->statusText(), c.text);
        EXPECT_EQ(server.requests.size(), c.requests);
        EXPECT_TRUE(opened.empty());
        EXPECT_FALSE(QFile::exists(dir.filePath("updates/Torvane-43.deb")));
    }
}

TEST_F(Updates, ADownloadWithoutANameIsNamedAfterTheVersionAndStaysInTheDownloadFolder) {
    struct Case {
        QString shortVersion;
        QString name;
    };
    const Case cases[] = {
        {"", "Torvane-43"},
        {"4.3-beta_1", "Torvane-4.3-beta_1"},
        {"/../../escaped", "Torvane-_.._.._escaped"},
        {"../../../escaped", "Torvane-.._.._.._escaped"},
        {"4.3 (Fr\u00fchling)\\..", "Torvane-4.3__Fr_hling__.."},
    };
    // A folder that a version beginning with "/" would turn into a way out.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("updates/Torvane-")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shortVersion.toStdString());
        opened.clear();
        feed = appcast(
            appcastItem("43", server.url() + "/download/", key.sign(download), {}, c.shortVersion));
        auto updater = make(key.publicKey());
        updater->checkForUpdates();
        ASSERT_TRUE(spinUntil([&] { return updater->status() == Updater::Status::available; }));
        updater->installUpdate();
        ASSERT_TRUE(spinUntil([&] { return updater->status() == Updater::Status::opened; }))
            << updater->statusText().toStdString();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].toStdString(), dir.filePath("updates/" + c.name).toStdString());
        EXPECT_TRUE(QFile::exists(opened[0]));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"updates"});
}

TEST_F(Updates, NoFeedMeansNoCheckAndAnUnreadableFeedIsAFailureWithItsReason) {
    Updater::Settings off;
    Updater disabled(off, network, timers, harness.defaults);
    QSignalSpy present(&disabled, &Updater::presentRequested);
    disabled.start();
    disabled.checkForUpdates();
    disabled.checkInBackground();
    EXPECT_FALSE(disabled.enabled());
    EXPECT_EQ(disabled.status(), Updater::Status::idle);
    EXPECT_EQ(present.count(), 0);
    EXPECT_EQ(timers.pendingCount(), 0u);

    feed = "<html>";
    auto updater = make(key.publicKey());
    updater->checkForUpdates();
    ASSERT_TRUE(spinUntil([&] { return updater->status() == Updater::Status::failed; }));
    EXPECT_THAT(updater->statusText().toStdString(),
                ::testing::StartsWith("The update feed could not be read: "));
}

TEST_F(Updates, AutomaticChecksRunDailyWhileSwitchedOn) {
    serve(key.sign(download));
    auto updater = make(key.publicKey());
    updater->start();
    EXPECT_TRUE(updater->automaticallyChecks()) << "on unless switched off";
    timers.advance(Updater::checkInterval);
    ASSERT_TRUE(spinUntil([&] { return updater->status() == Updater::Status::available; }));
    EXPECT_EQ(updater->checksStarted(), 1);
    updater->setAutomaticallyChecks(false);
    timers.advance(Updater::checkInterval);
    EXPECT_EQ(updater->checksStarted(), 1);
}

// ---- install location -------------------------------------------------------------

class Installing : public ::testing::Test {
protected:
    Installing() {
        runtime::testing::app();
        write(source + "/bin/Torvane", "new program");
        write(source + "/share/torvane/AppInfo.json", "{}");
        write(destination + "/bin/Torvane", "old program");
        job.source = source;
        job.destination = destination;
        job.moveToTrash = [this](const QString& path) {
            trashed.push_back(path);
            return QDir().rename(path, dir.filePath("trash"));
        };
        job.launch = [this](const QString& program) {
            launched.push_back(program);
            return true;
        };
    }
    static void write(const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    QStringList leftovers() const {
        return QDir(dir.filePath("Applications"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
    QString source = dir.filePath("media/Torvane");
    QString destination = dir.filePath("Applications/Torvane");
    InstallLocation::Install job;
    std::vector<QString> trashed;
    std::vector<QString> launched;
};

TEST_F(Installing, TheNewCopyReplacesTheOldOneWhichGoesToTheTrashAndStarts) {
    InstallLocation::install(job);
    EXPECT_EQ(read(destination + "/bin/Torvane"), "new program");
    EXPECT_EQ(read(destination + "/share/torvane/AppInfo.json"), "{}");
    EXPECT_EQ(trashed, std::vector<QString>{destination});
    EXPECT_EQ(read(dir.filePath("trash/bin/Torvane")), "old program");
    EXPECT_EQ(launched, std::vector<QString>{destination + "/bin/Torvane"});
    EXPECT_EQ(leftovers(), QStringList{"Torvane"});
}

TEST_F(Installing, ACopyThatFailsHalfWayLeavesTheUsersCopyWhereItWas) {
    // A socket inside the app's folder cannot be copied, so the copy fails part-way.
    QLocalServer socket;
    ASSERT_TRUE(socket.listen(source + "/share/torvane/socket"));
    try {
        InstallLocation::install(job);
        FAIL() << "the install went through";
    } catch (const InstallError& error) {
        EXPECT_THAT(error.what(), HasSubstr("Torvane could not copy \u201C" +
                                            (source + "/share/torvane/socket").toStdString()));
    }
    EXPECT_TRUE(trashed.empty()) << "nothing goes to the trash before the new copy is whole";
    EXPECT_EQ(read(destination + "/bin/Torvane"), "old program");
    EXPECT_EQ(leftovers(), QStringList{"Torvane"}) << "the half copy is removed";
    EXPECT_TRUE(launched.empty());
}

TEST_F(Installing, ATrashThatRefusesKeepsTheOldCopyAndDropsTheNewOne) {
    job.moveToTrash = [](const QString&) { return false; };
    try {
        InstallLocation::install(job);
        FAIL() << "the install went through";
    } catch (const InstallError& error) {
        EXPECT_EQ(std::string(error.what()), "Torvane could not move the copy at \u201C" +
                                                 destination.toStdString() +
                                                 "\u201D to the trash.");
    }
    EXPECT_EQ(read(destination + "/bin/Torvane"), "old program");
    EXPECT_EQ(leftovers(), QStringList{"Torvane"});
    EXPECT_TRUE(launched.empty());
}

TEST_F(Installing, OnlyAReadOnlyFileSystemAsksForAMove) {
    EXPECT_FALSE(InstallLocation::isReadOnly(dir.path()));
    EXPECT_FALSE(InstallLocation::isReadOnly(dir.filePath("missing/folder")))
        << "unreadable counts as writable";
    // A read-only mount of this machine, when it has one.
    QFile mounts("/proc/mounts");
    ASSERT_TRUE(mounts.open(QIODevice::ReadOnly));
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        const auto fields = line.split(' ');
        if (fields.size() > 3 && (fields[3] == "ro" || fields[3].startsWith("ro,"))) {
            EXPECT_TRUE(InstallLocation::isReadOnly(QString::fromUtf8(fields[1])))
                << line.toStdString();
            break;
        }
    }
}

// ---- window coordinator ------------------------------------------------------------

TEST(WindowCoordinatorTest, OnlyTextAndArtifactResultsOfARunThatCanOpenGetAWindow) {
    using contracts::ResultKindEnum;
    const auto run = [](bool canOpen, std::optional<ResultKindEnum> kind) {
        contracts::Execution e;
        e.canOpen = canOpen;
        if (kind) {
            e.result = contracts::ExecutionResult{};
            e.result->kind = *kind;
        }
        return e;
    };
    EXPECT_TRUE(session::WindowCoordinator::opensInWindow(run(true, ResultKindEnum::artifact)));
    EXPECT_TRUE(session::WindowCoordinator::opensInWindow(run(true, ResultKindEnum::text)));
    for (auto kind : {ResultKindEnum::url, ResultKindEnum::localPath, ResultKindEnum::appFile}) {
        EXPECT_FALSE(session::WindowCoordinator::opensInWindow(run(true, kind)));
    }
    EXPECT_FALSE(session::WindowCoordinator::opensInWindow(run(false, ResultKindEnum::artifact)));
    EXPECT_FALSE(session::WindowCoordinator::opensInWindow(run(true, std::nullopt)));
}

} // namespace
