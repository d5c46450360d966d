#include "Torvane/identity/CrashReporter.h"

#include "Torvane/identity/NativeAnalytics.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace torvane::identity;

namespace {

// Runs the crash probe (with `arguments` after the report's path) and gives the report the next
// run takes.
std::optional<Properties> crashAndTakeReport(const QString& report, QStringList arguments = {}) {
    QProcess probe;
    // In a sanitizer build the sanitizer's own handler would take the crash this is about.
    auto environment = QProcessEnvironment::systemEnvironment();
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       (asan.isEmpty() ? QString() : asan + ':') + QStringLiteral("handle_segv=0"));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(TORVANE_CRASH_PROBE), QStringList{report} + arguments);
    // Generous: a crash report is written in well under a second.
    const bool ended = probe.waitForFinished(30000);
    EXPECT_TRUE(ended) << "the crashed probe hangs";
    if (!ended) {
        probe.kill();
        probe.waitForFinished();
        return std::nullopt;
    }
    EXPECT_EQ(probe.exitStatus(), QProcess::CrashExit);
    return CrashReporter::takeReport(report);
}

// The frames of a report, checked to name the crash and to hold a frame of the probe itself,
// with its address inside its image.
void expectAProbeFrame(const Properties& properties) {
    const auto& list = properties.at("$exception_list").as_array();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].at("type"), "Signal 11");
    EXPECT_EQ(list[0].at("value"), "The app ended on signal 11.");
    const auto& frames = list[0].at("stacktrace").at("frames").as_array();
    ASSERT_FALSE(frames.empty());
    bool inProbe = false;
    for (const auto& f : frames) {
        if (!f.at("filename").as_string().ends_with("identity_crash_probe")) {
            continue;
        }
        inProbe = true;
        const auto address =
            std::stoull(std::string(f.at("instruction_addr").as_string()), nullptr, 16);
        const auto image = std::stoull(std::string(f.at("image_addr").as_string()), nullptr, 16);
        EXPECT_GT(image, 0u);
        EXPECT_GE(address, image);
    }
    EXPECT_TRUE(inProbe);
}

} // namespace

TEST(CrashReporter, TheNextRunReportsWhereThePreviousOneCrashed) {
    QTemporaryDir dir;
    const QString report = dir.filePath("last-crash");
    const auto properties = crashAndTakeReport(report);
    ASSERT_TRUE(properties);
    EXPECT_FALSE(QFile::exists(report)) << "a report is sent once";
    expectAProbeFrame(*properties);

    // What leaves the app keeps positions and the file's last path component only.
    const auto sent = NativeAnalytics::outgoing(OutgoingEvent{"$exception", *properties});
    const auto& crash = sent.properties.at("$exception_list").as_array()[0];
    EXPECT_EQ(crash.at("type"), "NativeCrash");
    for (const auto& f : crash.at("stacktrace").at("frames").as_array()) {
        EXPECT_EQ(std::string(f.at("filename").as_string()).find('/'), std::string::npos);
        EXPECT_TRUE(f.as_object().contains("instruction_addr"));
    }
    EXPECT_FALSE(CrashReporter::takeReport(report));
}

TEST(CrashReporter, ACrashWhileTheLoaderIsBusyIsStillReported) {
    // Another thread holds the dynamic loader's lock for good: a handler that asked the loader
    // about its frames would wait for ever instead of ending the process.
    QTemporaryDir dir;
    const auto properties = crashAndTakeReport(dir.filePath("last-crash"), {"--loader-busy"});
    ASSERT_TRUE(properties);
    expectAProbeFrame(*properties);
}

TEST(CrashReporter, IgnoresAFileThatIsNoReport) {
    QTemporaryDir dir;
    QFile f(dir.filePath("last-crash"));
    f.open(QIODevice::WriteOnly);
    f.write("garbage");
    f.close();
    EXPECT_FALSE(CrashReporter::takeReport(dir.filePath("last-crash")));
}
