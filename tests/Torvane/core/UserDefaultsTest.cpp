#include "Torvane/core/UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using torvane::identity::UserDefaults;

TEST(UserDefaults, KeepsEachValueAsTheKindItWasSetAs) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));

    defaults.set("literal", "ready");
    defaults.set("text", std::string("needsInvite"));
    defaults.set("flag", true);

    EXPECT_EQ(defaults.string("literal"), std::optional<std::string>("ready"));
    EXPECT_EQ(defaults.string("text"), std::optional<std::string>("needsInvite"));
    EXPECT_TRUE(defaults.boolValue("flag"));
    EXPECT_FALSE(defaults.contains("missing"));
}

TEST(UserDefaults, ANumberIsAnyTextThatReadsAsAFiniteNumber) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = dir.filePath(QStringLiteral("defaults.ini"));
    struct Case {
        const char* text;
        std::optional<double> number;
    };
    const Case cases[] = {
        {"80", 80},         {"-2.5", -2.5},        {"1e3", 1000},         {"eighty", std::nullopt},
        {"", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"true", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        UserDefaults defaults(path);
        defaults.set("n", std::string(c.text));
        EXPECT_EQ(defaults.number("n"), c.number);
    }
    UserDefaults defaults(path);
    EXPECT_EQ(defaults.number("missing"), std::nullopt);
    // Written as text that reads back as the same number, in another reader too.
    defaults.setNumber("n", 0.1);
    EXPECT_EQ(defaults.string("n"), std::optional<std::string>("0.1"));
    EXPECT_EQ(UserDefaults(path).number("n"), std::optional<double>(0.1));
}

namespace {
QByteArray onDisk(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// Another process reads the file, so each write reaches it at once; inside a hold (a slider's
// drag) the writes are seen in this object at once and reach the file together at the last
// release, or when the object goes mid-hold.
TEST(UserDefaults, WritesReachTheFileAtOnceOrAtTheLastReleaseOfAHold) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = dir.filePath(QStringLiteral("defaults.ini"));
    UserDefaults defaults(path);

    defaults.setNumber("speed", 800);
    EXPECT_TRUE(onDisk(path).contains("speed=800"));
    EXPECT_EQ(defaults.syncs(), 1);

    defaults.holdSync();
    defaults.holdSync();
    for (int v = 810; v <= 1000; v += 10) {
        defaults.setNumber("speed", v);
    }
    defaults.setInteger("count", 3);
    defaults.set("style", "dot");
    defaults.set("on", true);
    defaults.remove("missing");
    EXPECT_EQ(defaults.number("speed"), std::optional<double>(1000)) << "seen here at once";
    defaults.releaseSync();
    EXPECT_TRUE(onDisk(path).contains("speed=800")) << "an inner release writes nothing";
    EXPECT_EQ(defaults.syncs(), 1);
    defaults.releaseSync();
    const auto written = onDisk(path);
    EXPECT_TRUE(written.contains("speed=1000"));
    EXPECT_TRUE(written.contains("count=3"));
    EXPECT_TRUE(written.contains("style=dot"));
    EXPECT_EQ(defaults.syncs(), 2) << "once for the whole hold";

    // A hold without writes writes nothing; a release too many changes nothing after it.
    defaults.holdSync();
    defaults.releaseSync();
    defaults.releaseSync();
    EXPECT_EQ(defaults.syncs(), 2);
    defaults.set("style", "underline");
    EXPECT_TRUE(onDisk(path).contains("style=underline"));
    EXPECT_EQ(defaults.syncs(), 3);
}

TEST(UserDefaults, WhatAHoldKeepsIsWrittenWhenTheObjectGoes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = dir.filePath(QStringLiteral("defaults.ini"));
    {
        UserDefaults defaults(path);
        defaults.holdSync();
        defaults.setNumber("speed", 2400);
        EXPECT_FALSE(onDisk(path).contains("speed=2400"));
    }
    EXPECT_TRUE(onDisk(path).contains("speed=2400"));
}
