#pragma once

#include "internal/host/Logger.h"
#include "internal/wire/Error.h"
#include "internal/wire/Json.h"
#include "internal/wire/JsonMembers.h"

#include <atomic>
#include <boost/asio.hpp>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

namespace torvane::host {

namespace asio = boost::asio;
namespace json = boost::json;

struct Config {
    std::string SocketDir;  // folder of the socket and of "active.json"; empty: the default
    std::string SocketPath; // explicit socket path; empty: a fresh name in the folder
};

// The largest message the browser delivers from a native host to its extension. A bigger frame
// would make the browser close the native port (and with it every client), so the relay answers
// such a request with an error instead of forwarding it.
inline constexpr std::size_t kExtensionMessageLimit = 1024 * 1024;

// The relay of the native-messaging host: it shares the extension's one channel (frames on
// standard input and output) among local clients on a Unix-domain socket. Requests are
// forwarded under relay ids ("host:N") and their replies routed back with the client's id
// restored; every other frame from the extension goes to all clients; sessions that lose their
// last client are reported to the extension.
//
// Everything runs on one event loop thread, so the maps need no lock. Output to each client
// goes through a bounded queue: a client that stops reading is dropped rather than stalling
// the extension or the other clients. Output to the extension is taken in turns, one whole
// frame at a time, and each client waits for its frame to be written before reading its next
// one.
class Relay {
public:
    struct Limits {
        std::size_t clientQueueBytes = 128u * 1024u * 1024u;
        std::size_t clientQueueFrames = 4096;
        // A client frame that announces more is never held in memory: it is read in small
        // pieces, only to answer it with its id, and refused.
        std::size_t extensionMessageBytes = kExtensionMessageLimit;
        // What one client may have waiting for the extension's replies: requests, and the
        // bytes of their ids, which the relay keeps until the reply comes.
        std::size_t clientPendingRequests = 1024;
        std::size_t clientPendingIdBytes = 1024u * 1024u;
        // The browser session ids one client has used, which the relay keeps for as long as the
        // client stays, to report the sessions it leaves behind.
        std::size_t clientSessions = 1024;
        std::size_t clientSessionIdBytes = 1024u * 1024u;
    };

    // Takes ownership of the two descriptors.
    Relay(Config config, Logger& logger, int stdinFd, int stdoutFd, Limits limits);
    Relay(Config config, Logger& logger, int stdinFd, int stdoutFd)
        : Relay(std::move(config), logger, stdinFd, stdoutFd, Limits{}) {}
    ~Relay();

    // The socket path `serve` uses; a fresh random name on every call when none is configured.
    std::string socketPath() const;

    // Runs the relay until the extension closes standard input (an orderly end), standard input
    // fails, accepting fails, or `stop` is called. Throws wire::Error for anything but an
    // orderly end.
    void serve();

    // Ends `serve` from any thread, as a cancelled context does.
    void stop();

    // The socket path of the running `serve` (empty before it listens). Thread-safe.
    std::string listeningPath() const;

    struct Rewritten {
        std::string payload;                  // what goes to the extension
        std::optional<std::string> relayId;   // "host:N" when the request had an "id"
        std::string originalId = "null";      // the client's "id" as it wrote it
        std::optional<std::string> sessionId; // "params"."session_id" when it is text
    };
    // Checks that a client request is a JSON object and, when it has an "id" (null included),
    // replaces the id's value with the next relay id; every other byte goes on as it came.
    // Throws wire::Error when the payload is not a JSON object.
    Rewritten rewriteClientRequest(std::string_view payload);

    // The client's reply: the extension's reply with the client's id put back (as the client
    // wrote it) and every other byte as the extension wrote it.
    static std::string restoreClientId(std::string_view reply, std::string_view originalId);

    // The "id" of a request that is refused undecoded, as far as it can be read: its last
    // top-level "id" when that is a text, number, true, false or null of at most 4096 bytes
    // that decodes on its own; else null. Fed in pieces, so that a request too large to keep
    // is read only once.
    class RequestIdReader {
    public:
        RequestIdReader();
        void feed(std::string_view piece) { walk_.feed(piece); }
        std::string idText() const;

    private:
        wire::JsonTopLevelWalk walk_;
    };

    // The error frame sent to a client; `id` is JSON text.
    static std::string clientErrorPayload(std::string_view id, std::string_view message);

private:
    struct ClientConn;
    using ClientPtr = std::shared_ptr<ClientConn>;
    struct PendingRequest {
        std::weak_ptr<ClientConn> client;
        std::string originalID; // JSON text
    };

    asio::awaitable<void> acceptLoop();
    asio::awaitable<void> readClientLoop(ClientPtr client);
    asio::awaitable<std::string> skipOversizedRequest(ClientPtr client, std::uint32_t length);
    void forgetPending(std::unordered_map<std::string, PendingRequest>::iterator it);
    asio::awaitable<void> readExtensionLoop();
    asio::awaitable<void> clientWriter(ClientPtr client);
    asio::awaitable<void> writeExtension(std::string payload);
    asio::awaitable<void> reportOrphanedSessions(std::vector<std::string> sessions);
    void dispatchExtensionPayload(const std::string& payload);
    std::vector<std::string> orphanedSessions(const ClientConn& departing) const;
    void enqueue(const ClientPtr& client, std::shared_ptr<const std::string> frame);
    void writeClientError(const ClientPtr& client, std::string_view id, std::string_view text);
    void broadcast(const std::string& payload);
    void closeClient(const ClientPtr& client);
    void closeClients();
    void finish(std::optional<wire::Error> result);
    bool isIssuedRelayId(std::string_view id) const;

    Config config_;
    Logger& logger_;
    Limits limits_;
    asio::io_context io_;
    asio::posix::stream_descriptor stdin_;
    asio::posix::stream_descriptor stdout_;
    std::optional<asio::local::stream_protocol::acceptor> listener_;
    std::map<std::int64_t, ClientPtr> clients_;
    std::unordered_map<std::string, PendingRequest> pending_;
    std::int64_t nextID_ = 0;
    std::int64_t nextReqID_ = 0;
    bool extensionBusy_ = false;
    asio::steady_timer extensionTurn_;
    bool stopping_ = false;
    bool finished_ = false;
    std::optional<wire::Error> result_;
    std::string path_;
    mutable std::mutex pathMutex_;
    std::string listeningPath_;
};

} // namespace torvane::host
