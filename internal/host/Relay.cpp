#include "internal/host/Relay.h"

#include "internal/host/ActiveSocketRecord.h"
#include "internal/wire/Frame.h"
#include "internal/wire/TrustedUser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fcntl.h>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane::host {

using wire::Error;
using wire::ErrorKind;

struct Relay::ClientConn {
    ClientConn(std::int64_t id, asio::local::stream_protocol::socket socket)
        : id(id)
        , socket(std::move(socket)) {}
    std::int64_t id;
    asio::local::stream_protocol::socket socket;
    std::set<std::string> sessions;
    std::size_t sessionIdBytes = 0;
    std::deque<std::shared_ptr<const std::string>> queue;
    std::size_t queuedBytes = 0;
    std::size_t pendingRequests = 0;
    std::size_t pendingIdBytes = 0;
    bool writing = false;
    bool closed = false;
};

namespace {

std::shared_ptr<const std::string> makeFrame(std::string_view payload) {
    auto frame = std::make_shared<std::string>();
    frame->reserve(payload.size() + 4);
    const auto header = wire::encodeLength(static_cast<std::uint32_t>(payload.size()));
    frame->append(reinterpret_cast<const char*>(header.data()), 4);
    frame->append(payload);
    return frame;
}

std::string tooLargeForExtension(std::size_t size, std::size_t limit) {
    return "request too large for the browser extension: " + std::to_string(size) + " > " +
           std::to_string(limit) + " bytes";
}

// Longer ids are not worth keeping for an answer to a refused request.
constexpr std::size_t kMaxRecoveredIdText = 4096;

std::optional<Error> ownerResult(std::exception_ptr ep) {
    if (!ep) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(ep);
    } catch (const Error& e) {
        return e;
    } catch (const std::exception& e) {
        return Error(e.what());
    }
}

} // namespace

Relay::Relay(Config config, Logger& logger, int stdinFd, int stdoutFd, Limits limits)
    : config_(std::move(config))
    , logger_(logger)
    , limits_(limits)
    , stdin_(io_, stdinFd)
    , stdout_(io_, stdoutFd)
    , extensionTurn_(io_, asio::steady_timer::time_point::max()) {}

Relay::~Relay() = default;

std::string Relay::socketPath() const {
    if (!config_.SocketPath.empty()) {
        return config_.SocketPath;
    }
    return (std::filesystem::path(socketDirOrDefault(config_.SocketDir)) / (randomID() + ".sock"))
        .string();
}

std::string Relay::listeningPath() const {
    std::lock_guard lock(pathMutex_);
    return listeningPath_;
}

void Relay::serve() {
    path_ = socketPath();
    const std::string folder = std::filesystem::path(path_).parent_path().string();
    const std::string recordDir = socketDirOrDefault(config_.SocketDir);

    // The record folder is shared by every host and client of the user; an explicit socket
    // elsewhere lives in a folder the caller chose, which is only created when missing.
    ensurePrivateFolder(recordDir);
    if (config_.SocketPath.empty()) {
        ensurePrivateFolder(folder.empty() ? "." : folder);
    } else if (!folder.empty()) {
        std::error_code ec;
        if (!std::filesystem::exists(folder, ec)) {
            ensurePrivateFolder(folder);
        }
    }

    removeSocketFile(path_);

    listener_.emplace(io_);
    try {
        asio::local::stream_protocol::endpoint endpoint(path_);
        listener_->open();
        // The socket file is created by bind; a restrictive umask means it is never reachable
        // by other users, not even for the moment before its mode is set.
        const mode_t old = ::umask(0177);
        boost::system::error_code ec;
        listener_->bind(endpoint, ec);
        ::umask(old);
        if (ec == asio::error::address_in_use && !isSocketFile(path_)) {
            // Only sockets are ever removed from the path; anything else stays and is named.
            listener_.reset();
            throw Error("listen unix socket " + wire::quote(path_) + " (path length " +
                            std::to_string(path_.size()) +
                            "): a file that is not a socket is in the way",
                        ErrorKind::Other, ec);
        }
        if (ec) {
            throw boost::system::system_error(ec);
        }
        listener_->listen(asio::socket_base::max_listen_connections);
    } catch (const boost::system::system_error& e) {
        listener_.reset();
        throw Error("listen unix socket " + wire::quote(path_) + " (path length " +
                        std::to_string(path_.size()) + "): " + wire::errorText(e.code()),
                    ErrorKind::Other, e.code());
    }
    if (::chmod(path_.c_str(), 0600) != 0) {
        const auto ec = std::error_code(errno, std::generic_category());
        listener_->close();
        removeSocketFile(path_);
        throw wire::systemError("chmod " + path_, ec);
    }
    try {
        writeActiveSocketRecord(config_.SocketDir, path_);
    } catch (...) {
        listener_->close();
        removeSocketFile(path_);
        throw;
    }
    {
        std::lock_guard lock(pathMutex_);
        listeningPath_ = path_;
    }
    logger_.info("torvane-browser native host listening", {{"socket", path_}});

    auto onEnd = [this](std::exception_ptr ep) {
        finish(ownerResult(ep).value_or(Error("EOF", ErrorKind::EndOfStream)));
    };
    asio::co_spawn(io_, acceptLoop(), onEnd);
    asio::co_spawn(io_, readExtensionLoop(), onEnd);
    io_.run();
    boost::system::error_code ignored;
    stdout_.close(ignored);

    if (result_ && !result_->is(ErrorKind::Closed) && !result_->is(ErrorKind::EndOfStream)) {
        throw *result_;
    }
}

void Relay::stop() {
    asio::post(io_, [this] { finish(Error("context canceled", ErrorKind::Closed)); });
}

void Relay::finish(std::optional<Error> result) {
    if (finished_) {
        return;
    }
    finished_ = true;
    stopping_ = true;
    result_ = std::move(result);
    boost::system::error_code ignored;
    if (listener_) {
        listener_->close(ignored);
    }
    removeSocketFile(path_);
    try {
        removeActiveSocketRecord(config_.SocketDir, path_);
    } catch (const std::exception&) {
    }
    closeClients();
    stdin_.close(ignored);
    stdout_.cancel(ignored);
    extensionTurn_.cancel();
    {
        std::lock_guard lock(pathMutex_);
        listeningPath_.clear();
    }
}

asio::awaitable<void> Relay::acceptLoop() {
    for (;;) {
        auto [ec, socket] = co_await listener_->async_accept(asio::as_tuple(asio::use_awaitable));
        if (ec) {
            if (stopping_ || ec == asio::error::operation_aborted) {
                throw Error("use of closed network connection", ErrorKind::Closed, ec);
            }
            throw Error("accept: " + wire::errorText(ec), ErrorKind::Other, ec);
        }
        const auto peer = wire::peerUser(socket.native_handle());
        if (peer != wire::trustedUser()) {
            logger_.warn("rejected client of another user",
                         {{"uid", peer ? std::to_string(*peer) : std::string("unknown")}});
            boost::system::error_code ignored;
            socket.close(ignored);
            continue;
        }
        auto client = std::make_shared<ClientConn>(++nextID_, std::move(socket));
        clients_.emplace(client->id, client);
        asio::co_spawn(io_, readClientLoop(client), asio::detached);
    }
}

Relay::Rewritten Relay::rewriteClientRequest(std::string_view payload) {
    // Decoded only to check it and to read the session id; what is forwarded is the text.
    json::object object = wire::parseJsonObject(payload);
    Rewritten out;
    if (const auto* params = object.if_contains("params")) {
        if (const auto* p = params->if_object()) {
            if (const auto* s = p->if_contains("session_id"); s && s->is_string()) {
                out.sessionId = std::string(s->get_string());
            }
        }
    }
    const auto original = wire::jsonMemberText(payload, "id");
    if (!original) {
        out.payload = std::string(payload);
        return out;
    }
    out.originalId = std::string(*original);
    out.relayId = "host:" + std::to_string(++nextReqID_);
    out.payload = wire::withJsonMember(payload, "id", wire::quoteJsonString(*out.relayId));
    return out;
}

std::string Relay::restoreClientId(std::string_view reply, std::string_view originalId) {
    return wire::withJsonMember(reply, "id", originalId);
}

Relay::RequestIdReader::RequestIdReader()
    : walk_(std::string("id"), kMaxRecoveredIdText, true) {}

std::string Relay::RequestIdReader::idText() const {
    if (walk_.values().empty()) {
        return "null";
    }
    const auto& id = walk_.values().back();
    if (!id.kept || id.lead == '{' || id.lead == '[') {
        return "null";
    }
    try {
        wire::parseJson(id.text);
    } catch (const Error&) {
        return "null"; // misspelt, out of range, or text that is not UTF-8
    }
    return id.text;
}

std::string Relay::clientErrorPayload(std::string_view id, std::string_view message) {
    json::object error;
    error["code"] = -32000;
    error["message"] = message;
    return R"({"jsonrpc":"2.0","id":)" + std::string(id) + R"(,"error":)" +
           wire::compactJson(error) + "}";
}

asio::awaitable<void> Relay::readClientLoop(ClientPtr client) {
    for (;;) {
        std::string payload;
        std::optional<std::string> oversizedId;
        std::uint32_t length = 0;
        try {
            // The announced length decides before anything is allocated: a request that the
            // extension could not take is never held, only read through for its id.
            length = co_await wire::asyncReadLength(client->socket, wire::kMaxFrameSize);
            if (length > limits_.extensionMessageBytes) {
                oversizedId = co_await skipOversizedRequest(client, length);
            } else {
                payload = co_await wire::asyncReadPayload(client->socket, length);
            }
        } catch (const Error&) {
            break;
        }
        if (client->closed) {
            break;
        }
        if (oversizedId) {
            writeClientError(client, *oversizedId,
                             tooLargeForExtension(length, limits_.extensionMessageBytes));
            continue;
        }
        Rewritten rewritten;
        try {
            rewritten = rewriteClientRequest(payload);
        } catch (const Error& e) {
            RequestIdReader id;
            id.feed(payload);
            writeClientError(client, id.idText(), e.what());
            continue;
        }
        if (rewritten.payload.size() > limits_.extensionMessageBytes) {
            writeClientError(
                client, rewritten.originalId,
                tooLargeForExtension(rewritten.payload.size(), limits_.extensionMessageBytes));
            continue;
        }
        const bool newSession =
            rewritten.sessionId && !client->sessions.count(*rewritten.sessionId);
        if (newSession &&
            (client->sessions.size() >= limits_.clientSessions ||
             client->sessionIdBytes + rewritten.sessionId->size() > limits_.clientSessionIdBytes)) {
            writeClientError(client, rewritten.originalId,
                             "too many browser sessions for one client: at most " +
                                 std::to_string(limits_.clientSessions) + " sessions with " +
                                 std::to_string(limits_.clientSessionIdBytes) +
                                 " bytes of session ids per client");
            continue;
        }
        if (rewritten.relayId) {
            const std::size_t idBytes = rewritten.originalId.size();
            if (client->pendingRequests >= limits_.clientPendingRequests ||
                client->pendingIdBytes + idBytes > limits_.clientPendingIdBytes) {
                writeClientError(
                    client, rewritten.originalId,
                    "too many requests await the browser extension's reply: at most " +
                        std::to_string(limits_.clientPendingRequests) + " requests with " +
                        std::to_string(limits_.clientPendingIdBytes) + " bytes of ids per client");
                continue;
            }
            pending_[*rewritten.relayId] = PendingRequest{client, rewritten.originalId};
            ++client->pendingRequests;
            client->pendingIdBytes += idBytes;
        }
        if (newSession) {
            client->sessionIdBytes += rewritten.sessionId->size();
            client->sessions.insert(*rewritten.sessionId);
        }
        try {
            co_await writeExtension(std::move(rewritten.payload));
        } catch (const Error& e) {
            if (rewritten.relayId) {
                forgetPending(pending_.find(*rewritten.relayId));
            }
            writeClientError(client, rewritten.originalId, e.what());
        }
    }

    // Clean-up: the client is gone; its pending requests are forgotten and the sessions that no
    // other client uses are reported.
    closeClient(client);
    std::vector<std::string> orphaned;
    if (clients_.erase(client->id) > 0) {
        for (auto it = pending_.begin(); it != pending_.end();) {
            auto owner = it->second.client.lock();
            if (!owner || owner == client) {
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
        orphaned = orphanedSessions(*client);
    }
    co_await reportOrphanedSessions(std::move(orphaned));
}

asio::awaitable<std::string> Relay::skipOversizedRequest(ClientPtr client, std::uint32_t length) {
    RequestIdReader id;
    std::array<char, 64 * 1024> piece;
    std::size_t left = length;
    while (left > 0) {
        const std::size_t want = std::min(left, piece.size());
        auto [ec, n] = co_await asio::async_read(client->socket, asio::buffer(piece.data(), want),
                                                 asio::as_tuple(asio::use_awaitable));
        if (ec) {
            throw wire::readFailure(ec, 4 + (length - left) + n);
        }
        left -= n;
        id.feed(std::string_view(piece.data(), n));
    }
    co_return id.idText();
}

void Relay::forgetPending(std::unordered_map<std::string, PendingRequest>::iterator it) {
    if (it == pending_.end()) {
        return;
    }
    if (auto client = it->second.client.lock()) {
        --client->pendingRequests;
        client->pendingIdBytes -= it->second.originalID.size();
    }
    pending_.erase(it);
}

std::vector<std::string> Relay::orphanedSessions(const ClientConn& departing) const {
    std::vector<std::string> out;
    for (const auto& s : departing.sessions) {
        bool used = false;
        for (const auto& [id, other] : clients_) {
            if (other->sessions.count(s) > 0) {
                used = true;
                break;
            }
        }
        if (!used) {
            out.push_back(s); // std::set keeps them in ascending byte order
        }
    }
    return out;
}

asio::awaitable<void> Relay::reportOrphanedSessions(std::vector<std::string> sessions) {
    if (sessions.empty() || stopping_) {
        co_return;
    }
    json::array ids;
    for (auto& s : sessions) {
        ids.emplace_back(s);
    }
    json::object params;
    params["session_ids"] = std::move(ids);
    json::object note;
    note["jsonrpc"] = "2.0";
    note["method"] = "clientDisconnected";
    note["params"] = std::move(params);
    try {
        co_await writeExtension(wire::compactJson(note));
    } catch (const Error& e) {
        logger_.warn("failed to report disconnected client sessions", {{"error", e.what()}});
    }
}

asio::awaitable<void> Relay::writeExtension(std::string payload) {
    if (payload.size() > wire::kMaxPayloadSize) {
        throw wire::frameTooLarge();
    }
    // Whole frames in turns: wait while another frame is being written.
    while (extensionBusy_ && !stopping_) {
        co_await extensionTurn_.async_wait(asio::as_tuple(asio::use_awaitable));
    }
    if (stopping_) {
        throw Error("write to extension: host is stopping", ErrorKind::Closed);
    }
    extensionBusy_ = true;
    const auto frame = makeFrame(payload);
    auto [ec, n] = co_await asio::async_write(stdout_, asio::buffer(*frame),
                                              asio::as_tuple(asio::use_awaitable));
    extensionBusy_ = false;
    extensionTurn_.cancel();
    if (ec) {
        throw wire::writeFailure(ec);
    }
}

asio::awaitable<void> Relay::readExtensionLoop() {
    for (;;) {
        // A read error ends the relay: "EOF" is the browser closing the port.
        const std::string payload = co_await wire::asyncReadFrame(stdin_, wire::kMaxFrameSize);
        try {
            dispatchExtensionPayload(payload);
        } catch (const Error& e) {
            logger_.warn("failed to dispatch extension payload", {{"error", e.what()}});
        }
    }
}

bool Relay::isIssuedRelayId(std::string_view id) const {
    constexpr std::string_view prefix = "host:";
    if (id.substr(0, prefix.size()) != prefix) {
        return false;
    }
    std::int64_t n = 0;
    const char* first = id.data() + prefix.size();
    const char* last = id.data() + id.size();
    auto [ptr, ec] = std::from_chars(first, last, n);
    return ec == std::errc() && ptr == last && first != last && n >= 1 && n <= nextReqID_ &&
           *first != '0' && *first != '+';
}

void Relay::dispatchExtensionPayload(const std::string& payload) {
    json::object object = wire::parseJsonObject(payload);
    auto* id = object.if_contains("id");
    if (id && id->is_string()) {
        const std::string key(id->get_string());
        auto it = pending_.find(key);
        if (it != pending_.end()) {
            auto client = it->second.client.lock();
            const std::string originalID = it->second.originalID;
            forgetPending(it);
            if (!client || client->closed) {
                return;
            }
            enqueue(client, makeFrame(restoreClientId(payload, originalID)));
            return;
        }
        if (isIssuedRelayId(key)) {
            // The reply to a request whose client has gone: it belongs to nobody else.
            logger_.log(LogLevel::Debug, "dropping reply for a departed client", {{"id", key}});
            return;
        }
    }
    broadcast(payload);
}

void Relay::broadcast(const std::string& payload) {
    const auto frame = makeFrame(payload);
    std::vector<ClientPtr> targets;
    targets.reserve(clients_.size());
    for (const auto& [id, client] : clients_) {
        targets.push_back(client);
    }
    for (const auto& client : targets) {
        enqueue(client, frame);
    }
}

void Relay::enqueue(const ClientPtr& client, std::shared_ptr<const std::string> frame) {
    if (client->closed) {
        return;
    }
    if (!client->queue.empty() &&
        (client->queue.size() >= limits_.clientQueueFrames ||
         client->queuedBytes + frame->size() > limits_.clientQueueBytes)) {
        logger_.warn("dropping client that stopped reading",
                     {{"client", std::to_string(client->id)},
                      {"queued_bytes", std::to_string(client->queuedBytes)}});
        closeClient(client);
        return;
    }
    client->queuedBytes += frame->size();
    client->queue.push_back(std::move(frame));
    if (!client->writing) {
        client->writing = true;
        asio::co_spawn(io_, clientWriter(client), asio::detached);
    }
}

asio::awaitable<void> Relay::clientWriter(ClientPtr client) {
    while (!client->queue.empty() && !client->closed) {
        auto frame = client->queue.front();
        auto [ec, n] = co_await asio::async_write(client->socket, asio::buffer(*frame),
                                                  asio::as_tuple(asio::use_awaitable));
        if (client->closed) {
            break;
        }
        client->queue.pop_front();
        client->queuedBytes -= frame->size();
        if (ec) {
            // A broken client is removed by its own read task.
            closeClient(client);
            break;
        }
    }
    client->writing = false;
}

void Relay::writeClientError(const ClientPtr& client, std::string_view id, std::string_view text) {
    enqueue(client, makeFrame(clientErrorPayload(id, text)));
}

void Relay::closeClient(const ClientPtr& client) {
    if (client->closed) {
        return;
    }
    client->closed = true;
    client->queue.clear();
    client->queuedBytes = 0;
    boost::system::error_code ignored;
    client->socket.shutdown(asio::socket_base::shutdown_both, ignored);
    client->socket.close(ignored);
}

void Relay::closeClients() {
    auto copy = std::move(clients_);
    clients_.clear();
    pending_.clear();
    for (auto& [id, client] : copy) {
        closeClient(client);
    }
}

} // namespace torvane::host
