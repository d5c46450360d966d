#include "Torvane/contracts/RuntimeIDs.h"

#include <gtest/gtest.h>
#include <regex>

namespace torvane::contracts {
namespace {

TEST(RuntimeIDs, NewChatIdIsALowerCaseVersionFourUuid) {
    const auto a = RuntimeIDs::newChatID();
    const auto b = RuntimeIDs::newChatID();
    EXPECT_EQ(a.size(), 41u);
    EXPECT_TRUE(std::regex_match(
        a, std::regex("chat_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << a;
    EXPECT_NE(a, b);
}

TEST(RuntimeIDs, ExecutionAndInputRequestIdsKeepTheirPartsUnchanged) {
    EXPECT_EQ(RuntimeIDs::executionID("0F8E-Ab"), "execution_0F8E-Ab");
    EXPECT_EQ(RuntimeIDs::executionID(""), "execution_");
    EXPECT_EQ(RuntimeIDs::inputRequestID("execution_x", " Call "), "execution_x: Call ");
    EXPECT_EQ(RuntimeIDs::inputRequestID("", "c"), ":c");
}

} // namespace
} // namespace torvane::contracts
