#include "internal/host/Relay.h"

#include "internal/host/ActiveSocketRecord.h"
#include "internal/wire/Frame.h"
#include "internal/wire/TrustedUser.h"

#include <algorithm>
#include <array>
#include <boost/json/basic_parser_impl.hpp>
#include <charconv>
#include <cmath>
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

// Reads a request piece by piece only as far as its top-level "id", so that a request too
// large to keep can still be answered under its own id. An id that is an object or an array,
// or a text id longer than any sensible one, is not kept (the answer then carries null).
struct RequestIdFinder {
    static constexpr std::size_t max_object_size = json::object::max_size();
    static constexpr std::size_t max_array_size = json::array::max_size();
    static constexpr std::size_t max_key_size = json::string::max_size();
    static constexpr std::size_t max_string_size = json::string::max_size();
    static constexpr std::size_t kMaxIdText = 4096;
    using error_code = boost::system::error_code;

    int depth = 0;
    std::string key;
    bool atId = false; // the top-level key just read is "id"
    std::string text;
    bool inNumber = false; // a number split across pieces, and whether it began with "-"
    bool negative = false;
    std::optional<json::value> id;

    // Ends the search: returning false stops the parser.
    bool found(json::value value, error_code& ec) {
        id = std::move(value);
        ec = boost::system::errc::make_error_code(boost::system::errc::operation_canceled);
        return false;
    }
    bool scalar(json::value value, error_code& ec) {
        if (depth == 1 && atId) {
            return found(std::move(value), ec);
        }
        return true;
    }
    bool open(error_code& ec) {
        if (depth == 1 && atId) {
            return found(nullptr, ec);
        }
        ++depth;
        return true;
    }

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }
    bool on_object_begin(error_code& ec) { return open(ec); }
    bool on_object_end(std::size_t, error_code&) {
        --depth;
        return true;
    }
    bool on_array_begin(error_code& ec) { return open(ec); }
    bool on_array_end(std::size_t, error_code&) {
        --depth;
        return true;
    }
    bool on_key_part(json::string_view s, std::size_t, error_code&) {
        if (depth == 1 && key.size() < 3) {
            key.append(s.data(), std::min<std::size_t>(s.size(), 3));
        }
        return true;
    }
    bool on_key(json::string_view s, std::size_t, error_code& ec) {
        if (depth == 1) {
            on_key_part(s, 0, ec);
            atId = key == "id";
            key.clear();
        }
        return true;
    }
    bool on_string_part(json::string_view s, std::size_t, error_code& ec) {
        if (depth == 1 && atId) {
            if (text.size() + s.size() > kMaxIdText) {
                return found(nullptr, ec);
            }
            text.append(s.data(), s.size());
        }
        return true;
    }
    bool on_string(json::string_view s, std::size_t n, error_code& ec) {
        if (depth == 1 && atId) {
            if (!on_string_part(s, n, ec)) {
                return false;
            }
            return found(json::string(text), ec);
        }
        return true;
    }
    bool on_number_part(json::string_view s, error_code&) {
        if (!inNumber) {
            inNumber = true;
            negative = s.starts_with('-');
        }
        return true;
    }
    bool on_int64(std::int64_t i, json::string_view s, error_code& ec) {
        const bool minus = inNumber ? negative : s.starts_with('-');
        inNumber = false;
        return scalar(i == 0 && minus ? json::value(-0.0) : json::value(i), ec);
    }
    bool on_uint64(std::uint64_t u, json::string_view, error_code& ec) {
        inNumber = false;
        return scalar(u, ec);
    }
    bool on_double(double d, json::string_view, error_code& ec) {
        inNumber = false;
        return scalar(std::isfinite(d) ? json::value(d) : json::value(nullptr), ec);
    }
    bool on_bool(bool b, error_code& ec) { return scalar(b, ec); }
    bool on_null(error_code& ec) { return scalar(nullptr, ec); }
    bool on_comment_part(json::string_view, error_code&) { return true; }
    bool on_comment(json::string_view, error_code&) { return true; }
};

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
    json::object object = wire::parseJsonObject(payload);
    Rewritten out;
    if (const auto* params = object.if_contains("params")) {
        if (const auto* p = params->if_object()) {
            if (const auto* s = p->if_contains("session_id"); s && s->is_string()) {
                out.sessionId = std::string(s->get_string());
            }
        }
    }
    auto* id = object.if_contains("id");
    if (!id) {
        out.payload = std::string(payload);
        return out;
    }
    out.originalId = *id;
    out.relayId = "host:" + std::to_string(++nextReqID_);
    *id = *out.relayId;
    out.payload = wire::compactJson(object);
    return out;
}

std::string Relay::clientErrorPayload(const json::value& id, std::string_view message) {
    json::object error;
    error["code"] = -32000;
    error["message"] = message;
    json::object reply;
    reply["jsonrpc"] = "2.0";
    reply["id"] = id;
    reply["error"] = std::move(error);
    return wire::encodeJson(reply, wire::JsonStyle{0, 1});
}

asio::awaitable<void> Relay::readClientLoop(ClientPtr client) {
    for (;;) {
        std::string payload;
        std::optional<json::value> oversizedId;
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
            writeClientError(client, nullptr, e.what());
            continue;
        }
        if (rewritten.payload.size() > limits_.extensionMessageBytes) {
            writeClientError(
                client, rewritten.originalId,
                tooLargeForExtension(rewritten.payload.size(), limits_.extensionMessageBytes));
            continue;
        }
        if (rewritten.relayId) {
            const std::size_t idBytes = wire::compactJson(rewritten.originalId).size();
            if (client->pendingRequests >= limits_.clientPendingRequests ||
                client->pendingIdBytes + idBytes > limits_.clientPendingIdBytes) {
                writeClientError(
                    client, rewritten.originalId,
                    "too many requests await the browser extension's reply: at most " +
                        std::to_string(limits_.clientPendingRequests) + " requests with " +
                        std::to_string(limits_.clientPendingIdBytes) + " bytes of ids per client");
                continue;
            }
            pending_[*rewritten.relayId] = PendingRequest{client, rewritten.originalId, idBytes};
            ++client->pendingRequests;
            client->pendingIdBytes += idBytes;
        }
        if (rewritten.sessionId) {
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

asio::awaitable<json::value> Relay::skipOversizedRequest(ClientPtr client, std::uint32_t length) {
    json::basic_parser<RequestIdFinder> finder{json::parse_options{}};
    bool searching = true;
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
        if (searching) {
            boost::system::error_code parseError;
            finder.write_some(left > 0, piece.data(), n, parseError);
            searching = !parseError && !finder.handler().id;
        }
    }
    co_return finder.handler().id.value_or(nullptr);
}

void Relay::forgetPending(std::unordered_map<std::string, PendingRequest>::iterator it) {
    if (it == pending_.end()) {
        return;
    }
    if (auto client = it->second.client.lock()) {
        --client->pendingRequests;
        client->pendingIdBytes -= it->second.idBytes;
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
            json::value originalID = std::move(it->second.originalID);
            forgetPending(it);
            if (!client || client->closed) {
                return;
            }
            *id = std::move(originalID);
            enqueue(client, makeFrame(wire::compactJson(object)));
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

void Relay::writeClientError(const ClientPtr& client, const json::value& id,
                             std::string_view text) {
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
