#include "internal/host/ActiveSocketRecord.h"

#include "internal/wire/Error.h"
#include "internal/wire/Json.h"
#include "internal/wire/TrustedUser.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane::host {

using wire::Error;
namespace json = boost::json;

namespace {

std::error_code lastError() {
    return std::error_code(errno, std::generic_category());
}

std::string readWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw wire::systemError("open " + path, lastError());
    }
    std::string data;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            const auto ec = lastError();
            ::close(fd);
            throw wire::systemError("read " + path, ec);
        }
        if (n == 0) {
            break;
        }
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

// A folder that is a link, no folder at all or another user's is not ours to put sockets in.
void refuseForeignFolder(const std::string& dir, const struct stat& st) {
    if (S_ISLNK(st.st_mode)) {
        throw Error("socket folder " + wire::quote(dir) +
                    " is a symbolic link; refusing to use it");
    }
    if (!S_ISDIR(st.st_mode)) {
        throw Error("socket folder " + wire::quote(dir) + " is not a folder");
    }
    if (st.st_uid != wire::trustedUser()) {
        throw Error("socket folder " + wire::quote(dir) + " is owned by another user (uid " +
                    std::to_string(st.st_uid) + "); refusing to use it");
    }
}

std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

} // namespace

std::string socketDirOrDefault(std::string_view dir) {
    return dir.empty() ? std::string(kDefaultSocketDir) : std::string(dir);
}

void checkPrivateFolder(const std::string& dir) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        return;
    }
    refuseForeignFolder(dir, st);
    // Whoever else may write here may have replaced the record or planted sockets: nothing in
    // the folder can be trusted until the host makes it private again.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        throw Error("socket folder " + wire::quote(dir) + " is writable by group or others (mode " +
                    modeText(st.st_mode) + "); refusing to use it");
    }
}

void ensurePrivateFolder(const std::string& dir) {
    namespace fs = std::filesystem;
    const fs::path target = fs::path(dir).lexically_normal();
    fs::path partial;
    for (const auto& part : target) {
        partial /= part;
        if (partial.empty() || part == "/") {
            continue;
        }
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            throw wire::systemError("mkdir " + partial.string(), lastError());
        }
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        throw wire::systemError("stat " + dir, lastError());
    }
    refuseForeignFolder(dir, st);
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
        return;
    }
    // Our own folder, opened to others: make it private again. The folder is opened without
    // following links and changed through that descriptor, so a swap after the check above
    // changes nothing but the folder that was checked.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        throw wire::systemError("open " + dir, lastError());
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const auto ec = lastError();
        ::close(fd);
        throw wire::systemError("stat " + dir, ec);
    }
    if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        ::close(fd);
        throw Error("socket folder " + wire::quote(dir) +
                    " was replaced while it was checked; refusing to use it");
    }
    if (::fchmod(fd, 0700) != 0) {
        const auto ec = lastError();
        ::close(fd);
        throw wire::systemError("chmod " + dir, ec);
    }
    ::close(fd);
}

bool isSocketFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

void removeSocketFile(const std::string& path) {
    if (isSocketFile(path)) {
        ::unlink(path.c_str());
    }
}

std::string activeRecordPath(std::string_view dir) {
    return (std::filesystem::path(socketDirOrDefault(dir)) / "active.json").string();
}

void writeActiveSocketRecord(std::string_view dir, const std::string& socketPath) {
    writeActiveSocketRecord(
        dir, ActiveSocketRecord{
                 socketPath, static_cast<long long>(::getpid()),
                 std::chrono::time_point_cast<std::chrono::nanoseconds>(SystemClock::now())});
}

void writeActiveSocketRecord(std::string_view dir, const ActiveSocketRecord& record) {
    const std::string folder = socketDirOrDefault(dir);
    ensurePrivateFolder(folder);
    json::object o;
    o["socketPath"] = record.socketPath;
    o["pid"] = record.pid;
    o["startedAt"] = formatTimeRFC3339Nano(record.startedAt);
    const std::string text = wire::indentedJson(o, 1);

    const std::string finalPath = activeRecordPath(folder);
    std::string tmp = folder + "/.active.json.XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        throw wire::systemError("create " + finalPath, lastError());
    }
    auto fail = [&](const std::string& what) {
        const auto ec = lastError();
        ::close(fd);
        ::unlink(tmp.c_str());
        throw wire::systemError(what + " " + finalPath, ec);
    };
    if (::fchmod(fd, 0600) != 0) {
        fail("chmod");
    }
    std::size_t off = 0;
    while (off < text.size()) {
        const ssize_t n = ::write(fd, text.data() + off, text.size() - off);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("write");
        }
        off += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        const auto ec = lastError();
        ::unlink(tmp.c_str());
        throw wire::systemError("close " + finalPath, ec);
    }
    if (::rename(tmp.c_str(), finalPath.c_str()) != 0) {
        const auto ec = lastError();
        ::unlink(tmp.c_str());
        throw wire::systemError("rename " + finalPath, ec);
    }
}

ActiveSocketRecord readActiveSocketRecord(std::string_view dir) {
    const std::string path = activeRecordPath(dir);
    const json::value v = wire::parseJson(readWholeFile(path));
    ActiveSocketRecord record;
    const auto* o = v.if_object();
    if (!o) {
        throw Error("cannot decode JSON " + wire::jsonKindName(v) + " as an active socket record");
    }
    if (const auto* p = o->if_contains("socketPath")) {
        if (!p->is_string() && !p->is_null()) {
            throw Error("active socket record: socketPath is not a string");
        }
        if (p->is_string()) {
            record.socketPath = std::string(p->get_string());
        }
    }
    if (const auto* p = o->if_contains("pid")) {
        if (p->is_int64()) {
            record.pid = p->get_int64();
        } else if (p->is_uint64()) {
            record.pid = static_cast<long long>(p->get_uint64());
        } else if (!p->is_null()) {
            throw Error("active socket record: pid is not an integer");
        }
    }
    if (const auto* p = o->if_contains("startedAt"); p && p->is_string()) {
        const auto t = parseTimeRFC3339(std::string_view(p->get_string()));
        if (!t) {
            throw Error("active socket record: startedAt is not an RFC 3339 time");
        }
        record.startedAt = *t;
    }
    if (record.socketPath.empty()) {
        throw Error("active socket record has empty socketPath");
    }
    return record;
}

void removeActiveSocketRecord(std::string_view dir, const std::string& socketPath) {
    ActiveSocketRecord record;
    try {
        record = readActiveSocketRecord(dir);
    } catch (const Error& e) {
        if (e.code() == std::errc::no_such_file_or_directory) {
            return;
        }
        throw;
    }
    if (record.socketPath != socketPath) {
        return;
    }
    const std::string path = activeRecordPath(dir);
    if (::unlink(path.c_str()) != 0) {
        throw wire::systemError("remove " + path, lastError());
    }
}

std::string randomID() {
    unsigned char b[16];
    std::size_t got = 0;
    while (got < sizeof b) {
        const ssize_t n = ::getrandom(b + got, sizeof b - got, 0);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            return std::to_string(::getpid()) + "-" +
                   std::to_string(
                       std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
        }
        got += static_cast<std::size_t>(n);
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    char out[40];
    std::snprintf(out, sizeof out,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return out;
}

} // namespace torvane::host
