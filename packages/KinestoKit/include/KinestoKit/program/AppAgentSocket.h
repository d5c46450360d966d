#pragma once
// The app agent's socket: a Unix-domain socket in a folder private to the user
// ($XDG_RUNTIME_DIR/kinesto, mode 0700), named after the host session's namespace, through
// which `kinesto turn-ended` tells the running MCP server of that session that the host's turn
// has ended. Every peer's user is checked (SO_PEERCRED) before a byte is read: a process of
// another user is refused.
//
// Wire: the client writes one line of JSON, {"message": "turn-ended", "payload": ...}; the
// agent answers one line, {"ok": true} or {"ok": false, "error": text}, and closes.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <thread>

namespace kinesto {

class AppAgentSocketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// $XDG_RUNTIME_DIR/kinesto/ and the socket's file name for the namespace; none without a
// runtime directory.
std::optional<std::filesystem::path>
appAgentSocketPath(const std::optional<std::string>& runtimeDirectory,
                   const std::optional<std::string>& socketNamespace);

class AppAgentSocketServer {
public:
    using TurnEndedHandler = std::function<void(const std::optional<std::string>& payload)>;

    // Listens at the path, making its folder private when missing; peers must run as
    // `trustedUser`. Throws AppAgentSocketError (the folder is not private, an agent already
    // listens there, something else is in the socket's place, or the system refused).
    AppAgentSocketServer(std::filesystem::path path, uid_t trustedUser,
                         TurnEndedHandler onTurnEnded);
    // Stops serving and removes the socket.
    ~AppAgentSocketServer();
    AppAgentSocketServer(const AppAgentSocketServer&) = delete;
    AppAgentSocketServer& operator=(const AppAgentSocketServer&) = delete;

    const std::filesystem::path& path() const { return path_; }
    int refusedPeers() const { return refused_.load(); }

private:
    void serve();
    void answer(int client);

    std::filesystem::path path_;
    uid_t trustedUser_;
    TurnEndedHandler onTurnEnded_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<int> refused_{0};
    std::thread thread_;
};

// Tells the agent at the path that the turn ended; true when it took the message.
bool sendTurnEnded(const std::filesystem::path& path, const std::optional<std::string>& payload);

} // namespace kinesto
