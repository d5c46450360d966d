// Every record family's fixture table: the values that must survive a write and a read
// unchanged, and the bad inputs with the failure each must give.

#include "ContractFixtures.h"
#include "Torvane/contracts/JsonCoding.h"
#include "tests/Torvane/contracts/DecodingFailure.h"

#include <gtest/gtest.h>

namespace torvane::contracts::testing {
namespace {

class FixtureTable : public ::testing::TestWithParam<const char*> {};

TEST_P(FixtureTable, RoundTripsEveryFixture) {
    const auto table = loadFixtures(GetParam());
    ASSERT_FALSE(table.roundTrip.empty());
    for (const auto& c : table.roundTrip) {
        SCOPED_TRACE(c.type + ": " + c.name);
        try {
            contractType(c.type).roundTrip(c.json);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST_P(FixtureTable, RefusesEveryBadInputWithItsKindAndPath) {
    const auto table = loadFixtures(GetParam());
    ASSERT_FALSE(table.bad.empty());
    for (const auto& c : table.bad) {
        SCOPED_TRACE(c.type + ": " + c.name);
        try {
            contractType(c.type).decode(c.json);
            ADD_FAILURE() << "read without failing";
        } catch (const DecodingError& e) {
            EXPECT_EQ(decodingKindName(e.kind()), c.kind) << e.what();
            EXPECT_EQ(e.pathText(), c.path) << e.what();
            if (!c.description.empty()) {
                EXPECT_NE(e.description().find(c.description), std::string::npos) << e.what();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Families, FixtureTable,
                         ::testing::Values("browser", "chats", "chatCalls", "executions",
                                           "homeFolders", "justInTime", "meetings", "knowledge",
                                           "access", "phone", "privacy", "session", "sharing",
                                           "suggestions", "syncedFolders", "interfaceEvents",
                                           "workspace"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace torvane::contracts::testing
