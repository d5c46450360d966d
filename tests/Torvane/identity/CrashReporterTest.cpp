#include "Torvane/identity/CrashReporter.h"

#include "Torvane/identity/NativeAnalytics.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace torvane::identity;

TEST(CrashReporter, TheNextRunReportsWhereThePreviousOneCrashed) {
    QTemporaryDir dir;
    const QString report = dir.filePath("last-crash");
    QProcess probe;
    probe.start(QStringLiteral(TORVANE_CRASH_PROBE), {report});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitStatus(), QProcess::CrashExit);

    const auto properties = CrashReporter::takeReport(report);
    ASSERT_TRUE(properties);
    EXPECT_FALSE(QFile::exists(report)) << "a report is sent once";
    const auto& list = properties->at("$exception_list").as_array();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].at("type"), "Signal 11");
    const auto& frames = list[0].at("stacktrace").at("frames").as_array();
    ASSERT_FALSE(frames.empty());
    bool inProbe = false;
    for (const auto& f : frames) {
        inProbe = inProbe || f.at("filename").as_string().ends_with("identity_crash_probe");
    }
    EXPECT_TRUE(inProbe);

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

TEST(CrashReporter, IgnoresAFileThatIsNoReport) {
    QTemporaryDir dir;
    QFile f(dir.filePath("last-crash"));
    f.open(QIODevice::WriteOnly);
    f.write("garbage");
    f.close();
    EXPECT_FALSE(CrashReporter::takeReport(dir.filePath("last-crash")));
}
