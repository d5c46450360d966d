#pragma once

#include "internal/host/Time.h"

#include <string>
#include <string_view>

namespace torvane::host {

// The shared folder of host sockets and of their record file.
inline constexpr const char* kDefaultSocketDir = "/tmp/torvane-browser";

// `dir`, or the default folder when it is empty.
std::string socketDirOrDefault(std::string_view dir);

// Creates `dir` and its missing parents with mode 0700 and refuses a folder that is a symbolic
// link, not a folder, or owned by another user: other users must not be able to plant sockets
// or records where clients look for the host. An existing folder of ours that group or others
// may write to is made private (0700) again; otherwise it keeps its mode.
void ensurePrivateFolder(const std::string& dir);

// Refuses an existing folder that is a symbolic link, not a folder, owned by another user or
// writable by group or others, without creating or changing anything (a missing folder
// passes). Clients check the folder before they trust its record or its sockets.
void checkPrivateFolder(const std::string& dir);

// True when `path` is a socket file (not followed through a symbolic link).
bool isSocketFile(const std::string& path);
// Removes `path` only when it is a socket file; failures are ignored.
void removeSocketFile(const std::string& path);

// The record file "active.json" of a socket folder, naming the socket of the running host.
struct ActiveSocketRecord {
    std::string socketPath;
    long long pid = 0;
    SysTime startedAt;
};

std::string activeRecordPath(std::string_view dir);

// Writes the record for this process at the current time.
void writeActiveSocketRecord(std::string_view dir, const std::string& socketPath);
// Writes the given record; the file is replaced atomically (a temporary file renamed over it)
// with mode 0600, so a reader never sees half a record.
void writeActiveSocketRecord(std::string_view dir, const ActiveSocketRecord& record);
ActiveSocketRecord readActiveSocketRecord(std::string_view dir);
// Removes the record only when it names `socketPath`; a missing record is fine.
void removeActiveSocketRecord(std::string_view dir, const std::string& socketPath);

// A version-4 UUID from the system's random source (process id and time when it fails).
std::string randomID();

} // namespace torvane::host
