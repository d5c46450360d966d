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

TEST(NetworkMonitor, ADefaultRouteThatIsUpInEitherTableCounts) {
    const QByteArray header =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    const QByteArray v4Default = header +
                                 "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                                 "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    const QByteArray v4LocalOnly =
        header + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    const QByteArray v4DefaultDown =
        header + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n";
    const QByteArray zero(32, '0');
    const QByteArray v6Default = "fd000000000000000000000000000000 40 " + zero + " 00 " + zero +
                                 " 00000100 00000001 00000000 00000001     eth0\n" + zero + " 00 " +
                                 zero +
                                 " 00 fd000000000000000000000000000001 00000400 00000006 "
                                 "00000000 00000003     eth0\n";
    // The kernel's unreachable route on the loopback device, present without any network.
    const QByteArray v6Unreachable =
        zero + " 00 " + zero + " 00 " + zero + " ffffffff 00000001 00000000 00200200       lo\n";
    const struct {
        const char* what;
        QByteArray ipv4, ipv6;
        std::optional<bool> found;
    } cases[] = {
        {"an IPv4 default route", v4Default, v6Unreachable, true},
        {"an IPv6 default route", v4LocalOnly, v6Unreachable + v6Default, true},
        {"only a local network", v4LocalOnly, v6Unreachable, false},
        {"a default route that is down", v4DefaultDown, {}, false},
        {"only the header", header, {}, false},
        {"neither table readable", {}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemNetworkPathMonitor::defaultRouteIn(c.ipv4, c.ipv6), c.found) << c.what;
    }
}

TEST(NetworkMonitor, NetworkManagersStateSaysReachableOnlyWithTheInternet) {
    const std::pair<unsigned, std::optional<bool>> cases[] = {
        {70, true},  {60, false},        {50, false},        {20, false},
        {10, false}, {40, std::nullopt}, {30, std::nullopt}, {0, std::nullopt},
    };
    for (const auto& [state, reachable] : cases) {
        EXPECT_EQ(SystemNetworkPathMonitor::reachabilityOf(state), reachable) << state;
    }
}
