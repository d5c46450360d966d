#include "KinestoKit/program/AppAgentSocket.h"

#include "KinestoKit/program/KinestoCLI.h"
#include "KinestoKit/support/PrivateFiles.h"

#include <boost/json.hpp>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kinesto {

namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

constexpr std::size_t maxMessageBytes = 65536;
constexpr int peerTimeoutMs = 5000;

std::optional<sockaddr_un> address(const fs::path& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof a.sun_path) {
        return std::nullopt;
    }
    std::memcpy(a.sun_path, path.c_str(), path.native().size() + 1);
    return a;
}

int connectTo(const fs::path& path) {
    auto a = address(path);
    if (!a) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&*a), sizeof *a) != 0) {
        int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// One line, at most maxMessageBytes, within the peer time-out.
std::optional<std::string> readLine(int fd) {
    std::string line;
    char c;
    while (line.size() < maxMessageBytes) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, peerTimeoutMs) <= 0) {
            return std::nullopt;
        }
        auto n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return line.empty() ? std::nullopt : std::optional(line);
        }
        if (c == '\n') {
            return line;
        }
        line += c;
    }
    return std::nullopt;
}

void writeAll(int fd, std::string text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        auto n = ::send(fd, p, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        p += n;
        left -= std::size_t(n);
    }
}

} // namespace

std::optional<fs::path> appAgentSocketPath(const std::optional<std::string>& runtimeDirectory,
                                           const std::optional<std::string>& socketNamespace) {
    if (!runtimeDirectory || runtimeDirectory->empty() ||
        !fs::path(*runtimeDirectory).is_absolute()) {
        return std::nullopt;
    }
    return fs::path(*runtimeDirectory) / "kinesto" / kinestoAppAgentSocketFileName(socketNamespace);
}

AppAgentSocketServer::AppAgentSocketServer(fs::path path, uid_t trustedUser,
                                           TurnEndedHandler onTurnEnded)
    : path_(std::move(path))
    , trustedUser_(trustedUser)
    , onTurnEnded_(std::move(onTurnEnded)) {
    auto fail = [&](const std::string& text) {
        throw AppAgentSocketError("agent socket " + path_.string() + " " + text);
    };
    const auto folder = path_.parent_path();
    if (auto problem = PrivateFiles::makeFolders(folder)) {
        throw AppAgentSocketError("agent socket folder " + folder.string() + " " + *problem);
    }
    if (auto problem = PrivateFiles::folderProblem(folder)) {
        throw AppAgentSocketError("agent socket folder " + folder.string() + " " + *problem);
    }
    auto a = address(path_);
    if (!a) {
        fail("has a path too long for a socket");
    }
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            fail("cannot be made: something else is in its place");
        }
        int other = connectTo(path_);
        if (other >= 0) {
            ::close(other);
            fail("is served by another agent already");
        }
        ::unlink(path_.c_str()); // left behind by an agent that ended
    }
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&*a), sizeof *a) != 0 ||
        ::listen(listener_, 16) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
        int err = errno;
        if (listener_ >= 0) {
            ::close(listener_);
        }
        fail(std::string("cannot be served: ") + std::strerror(err));
    }
    thread_ = std::thread([this] { serve(); });
}

AppAgentSocketServer::~AppAgentSocketServer() {
    [[maybe_unused]] auto n = ::write(wake_[1], "x", 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    ::unlink(path_.c_str());
}

void AppAgentSocketServer::serve() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[1].revents) {
            return;
        }
        int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
            peer.uid != trustedUser_) {
            ++refused_; // nothing of another user's is read
            ::close(client);
            continue;
        }
        answer(client);
        ::close(client);
    }
}

void AppAgentSocketServer::answer(int client) {
    auto line = readLine(client);
    auto reply = [&](std::optional<std::string> error) {
        json::object o{{"ok", !error}};
        if (error) {
            o["error"] = *error;
        }
        writeAll(client, json::serialize(o) + "\n");
    };
    if (!line) {
        return reply("no message");
    }
    boost::system::error_code ec;
    auto value = json::parse(*line, ec);
    auto* o = ec ? nullptr : value.if_object();
    auto* message = o ? o->if_contains("message") : nullptr;
    if (!message || !message->is_string()) {
        return reply("not a message");
    }
    if (message->get_string() != "turn-ended") {
        return reply("unknown message: " + std::string(message->get_string()));
    }
    std::optional<std::string> payload;
    if (auto* p = o->if_contains("payload"); p && p->is_string()) {
        payload = std::string(p->get_string());
    }
    onTurnEnded_(payload);
    reply(std::nullopt);
}

bool sendTurnEnded(const fs::path& path, const std::optional<std::string>& payload) {
    int fd = connectTo(path);
    if (fd < 0) {
        return false;
    }
    json::object message{{"message", "turn-ended"}};
    if (payload) {
        message["payload"] = *payload;
    }
    writeAll(fd, json::serialize(message) + "\n");
    auto answer = readLine(fd);
    ::close(fd);
    if (!answer) {
        return false;
    }
    boost::system::error_code ec;
    auto value = json::parse(*answer, ec);
    auto* o = ec ? nullptr : value.if_object();
    auto* ok = o ? o->if_contains("ok") : nullptr;
    return ok && ok->is_bool() && ok->get_bool();
}

} // namespace kinesto
