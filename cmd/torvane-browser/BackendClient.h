#pragma once

#include "internal/wire/Conn.h"
#include "internal/wire/Json.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
}

// The client side of the host: finding the socket of the right running host (the record file,
// a scan of the folder, or a profile match asked of each host), repairing the record and
// removing dead sockets on the way, and exchanging one JSON-RPC request with the extension.
namespace torvane::browser {

namespace json = boost::json;
using Duration = std::chrono::nanoseconds;

struct SocketOptions {
    std::string socketPath;
    std::string socketDir;
    Duration timeout = std::chrono::seconds(10);
    std::string sessionID;
    std::string browser;
    std::string profile;
};

// What a running host says about itself.
struct ConnectedProfileInfo {
    std::string SocketPath;
    std::string InstanceID;
    std::string ExtensionID;
    std::string Browser;
    std::string BrowserName;
    std::string BrowserInstance;
    std::string Directory;
    std::string DisplayName;
    std::string Target;
    std::string LastUsed;

    std::string label() const;
};

struct SocketCandidate {
    std::string path;
    std::chrono::system_clock::time_point modTime;
};

// A reply as the extension wrote it, and decoded.
struct BackendReply {
    std::string text;
    json::object object;
};

// Requests.
// One request whose params are JSON text, sent as they are: the reply comes back whole, in its
// text too, so that a caller can pass on what the extension wrote without decoding and
// encoding it again.
BackendReply exchangeWithProfile(const std::string& socketPath, const std::string& socketDir,
                                 const std::string& browser, const std::string& profile,
                                 const std::string& method, std::string_view paramsText,
                                 Duration timeout);
json::object invokeWithOptions(const SocketOptions& options, const std::string& method,
                               json::object params);
json::object invokeWithProfile(const std::string& socketPath, const std::string& socketDir,
                               const std::string& browser, const std::string& profile,
                               const std::string& method, json::object params, Duration timeout);
void applySessionDefaults(json::object& params, const std::string& sessionID);
json::object readResponseForID(wire::Conn& conn, const std::string& id);
BackendReply readReplyForID(wire::Conn& conn, const std::string& id);
// The error a reply carries, or nullopt when it carries none.
std::optional<wire::Error> responseError(const json::object& reply);
void attachTab(const SocketOptions& options, std::int64_t tabID);

// Finding a socket.
std::unique_ptr<wire::Conn> dialBrowserSocketForProfile(const std::string& socketPath,
                                                        const std::string& socketDir,
                                                        const std::string& browser,
                                                        const std::string& profile,
                                                        Duration timeout);
std::unique_ptr<wire::Conn> dialBrowserSocket(const std::string& socketPath,
                                              const std::string& socketDir, Duration timeout);
struct PickedSocket {
    std::unique_ptr<wire::Conn> conn;
    std::vector<ConnectedProfileInfo> seen;
    ConnectedProfileInfo chosen;
};
PickedSocket pickSocketForProfile(const std::string& socketDir, const std::string& browser,
                                  const std::string& profile, Duration timeout);
struct ProfileMatch {
    bool matches = false;
    ConnectedProfileInfo profile;
};
ProfileMatch verifySocketMatchesProfile(wire::Conn& conn, const std::string& browser,
                                        const std::string& profile, Duration timeout);
json::object getInfoOverConn(wire::Conn& conn, Duration timeout);
ConnectedProfileInfo connectedProfileFromInfo(const std::string& socketPath,
                                              const json::object& reply);
bool browserSelectorMatches(const std::string& selector, const ConnectedProfileInfo& profile);
bool profileSelectorMatches(const std::string& selector, const ConnectedProfileInfo& profile);
std::string profileMatchHint(const std::vector<ConnectedProfileInfo>& profiles);

std::vector<SocketCandidate> listSocketCandidates(const std::string& socketDir);
std::unique_ptr<wire::Conn> scanSocketDir(const std::string& socketDir, const std::string& skip,
                                          Duration timeout);
void cleanupStaleSocketCandidates(const std::string& socketDir,
                                  const std::vector<SocketCandidate>& candidates,
                                  const std::string& keep, Duration timeout);
void repairActiveSocketRecord(const std::string& socketDir, const std::string& socketPath,
                              std::chrono::system_clock::time_point modTime);
bool isStaleSocketError(const wire::Error& error);
void removeSocketPathIfInDir(const std::string& socketDir, const std::string& socketPath);

// Command-line support.
void addSocketFlags(CLI::App& command, SocketOptions& options,
                    const std::string& defaultSessionID = "torvane-cli");
// Parses a duration such as "10s", "500ms", "1m30s" or "0".
std::optional<Duration> parseDuration(const std::string& text);
// The written form of a duration, the one parseDuration reads: "10s", "1.5s", "300ms",
// "1m30s", "2h0m0s", "0s".
std::string durationText(Duration duration);
// Writes a value as JSON indented by two blanks and a newline (outer `orderedLevels` levels of
// objects keep their insertion order).
void writeJSONTo(std::ostream& out, const json::value& value, int orderedLevels = 0);

// The wall clock in nanoseconds since the Unix epoch, as the extension's time stamps count it.
std::int64_t unixNanos();

} // namespace torvane::browser
