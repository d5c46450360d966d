#include "Torvane/runtime/NetworkMonitor.h"

#include "RuntimeTestSupport.h"
#include "Torvane/runtime/JSONValue.h"
#include "tests/Torvane/contracts/DecodingFailure.h"

#include <gtest/gtest.h>

using namespace torvane::runtime;
using namespace torvane::runtime::testing;

TEST(NetworkMonitor, StatusOfAPath) {
    struct Case {
        NetworkPath path;
        NetworkStatus status;
    };
    for (const auto& c : std::vector<Case>{
             {{true, {"wlan0", "eth0"}}, {true, "wlan0"}},
             {{true, {}}, {true, ""}},
             {{false, {"eth0"}}, {false, ""}},
             {{false, {}}, {false, ""}},
         }) {
        EXPECT_EQ(NetworkMonitor::status(c.path), c.status);
    }
}

TEST(NetworkMonitor, WritesBothMembersAlways) {
    EXPECT_EQ(JSONValue::encode(NetworkStatus{false, ""}),
              JSONValue::parse(R"({"online":false,"network":""})"));
    EXPECT_EQ(JSONValue::encode(NetworkStatus{true, "eth0"}),
              JSONValue::parse(R"({"online":true,"network":"eth0"})"));
    EXPECT_EQ(JSONValue::parse(R"({"online":true,"network":"eth0"})").decode<NetworkStatus>(),
              (NetworkStatus{true, "eth0"}));
}

TEST(NetworkMonitor, ReadsAStatusStrictly) {
    using Kind = torvane::contracts::DecodingError::Kind;
    const torvane::contracts::testing::DecodingCase cases[] = {
        {"null", Kind::valueNotFound, "", "Expected an object but found null instead."},
        {R"({"online":true})", Kind::keyNotFound, "", "No value associated with key \"network\"."},
        {R"({"online":null,"network":""})", Kind::valueNotFound, "online",
         "Expected a boolean but found null instead."},
        {R"({"online":true,"network":["eth0"]})", Kind::typeMismatch, "network",
         "Expected a string but found an array instead."},
    };
    torvane::contracts::testing::expectEachFails(
        cases, [](const char* json) { torvane::contracts::decodeText<NetworkStatus>(json); });
}

TEST(NetworkMonitor, CallsBackOnlyOnRealChanges) {
    app();
    auto scripted = std::make_unique<ScriptedNetworkPathMonitor>();
    auto* paths = scripted.get();
    NetworkMonitor monitor(std::move(scripted));
    std::vector<NetworkStatus> seen;
    monitor.onChange = [&] { seen.push_back(*monitor.current()); };
    monitor.start();
    EXPECT_FALSE(monitor.current());

    const std::vector<std::pair<NetworkPath, bool>> reports = {
        {{false, {"eth0"}}, true},          // the first report fires, offline too
        {{false, {}}, false},               // equal status
        {{true, {"wlan0"}}, true},          // online
        {{true, {"wlan0", "eth0"}}, false}, // same interface first
        {{true, {"eth0", "wlan0"}}, true},  // moved to another interface
        {{false, {"eth0"}}, true},          // offline again
    };
    std::size_t expected = 0;
    for (const auto& [path, fires] : reports) {
        paths->report(path);
        // A report that changes nothing still reaches the GUI thread; wait for the marker after.
        paths->report(path);
        expected += fires ? 1 : 0;
        ASSERT_TRUE(spinUntil([&] {
            return seen.size() == expected && monitor.current() &&
                   *monitor.current() == NetworkMonitor::status(path);
        }));
    }
    EXPECT_EQ(seen, (std::vector<NetworkStatus>{
                        {false, ""}, {true, "wlan0"}, {true, "eth0"}, {false, ""}}));
}

TEST(NetworkMonitor, ReportsTheSystemPath) {
    app();
    NetworkMonitor monitor;
    int changes = 0;
    monitor.onChange = [&] { ++changes; };
    monitor.start();
    ASSERT_TRUE(spinUntil([&] { return changes > 0; }));
    ASSERT_TRUE(monitor.current());
    if (!monitor.current()->online) {
        EXPECT_EQ(monitor.current()->network, "");
    }
}
