#pragma once

#include <optional>
#include <sys/types.h>

namespace torvane::wire {

// The user whose socket folders, sockets and peers the program trusts: the effective user of
// the process. Every owner and peer check compares with this one value.
uid_t trustedUser();

// Names another trusted user for the lifetime of the guard, so that tests can play a foreign
// user (a folder or peer that is not ours) without running as root. Not nestable.
class TrustedUserOverride {
public:
    explicit TrustedUserOverride(uid_t uid);
    ~TrustedUserOverride();
    TrustedUserOverride(const TrustedUserOverride&) = delete;
    TrustedUserOverride& operator=(const TrustedUserOverride&) = delete;
};

// The user at the other end of the connected Unix-domain socket `fd`; nullopt when the kernel
// cannot say.
std::optional<uid_t> peerUser(int fd);

} // namespace torvane::wire
