#include "Torvane/core/UserDefaults.h"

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
