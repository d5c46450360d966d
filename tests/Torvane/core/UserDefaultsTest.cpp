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
