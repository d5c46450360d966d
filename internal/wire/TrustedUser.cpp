#include "internal/wire/TrustedUser.h"

#include <atomic>
#include <sys/socket.h>
#include <unistd.h>

namespace torvane::wire {

namespace {

// -1 while no override is set; read on the relay's and the clients' threads.
std::atomic<long long> overridden{-1};

} // namespace

uid_t trustedUser() {
    const long long uid = overridden.load();
    return uid < 0 ? ::geteuid() : static_cast<uid_t>(uid);
}

TrustedUserOverride::TrustedUserOverride(uid_t uid) {
    overridden.store(static_cast<long long>(uid));
}

TrustedUserOverride::~TrustedUserOverride() {
    overridden.store(-1);
}

std::optional<uid_t> peerUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        return std::nullopt;
    }
    return cred.uid;
}

} // namespace torvane::wire
