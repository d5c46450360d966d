#include "KinestoKit/support/PrivateFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace kinesto::PrivateFiles {

namespace {

std::optional<std::string> privacyProblem(const struct stat& st) {
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        return "is not private to this user";
    }
    return std::nullopt;
}

std::string reason(int error) {
    return std::strerror(error);
}

std::string temporaryName(const std::string& name) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char alphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string out = "." + name + ".";
    for (int i = 0; i < 8; ++i) {
        out += alphabet[random() % (sizeof alphabet - 1)];
    }
    return out;
}

} // namespace

std::optional<std::string> folderProblem(const std::filesystem::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        return "cannot be read: " + reason(errno);
    }
    return privacyProblem(st);
}

std::optional<std::string> makeFolders(const std::filesystem::path& folder) {
    std::filesystem::path path;
    for (const auto& part : folder) {
        path /= part;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            return path.string() + " cannot be made: " + reason(errno);
        }
    }
    return std::nullopt;
}

std::optional<WriteFailure> replaceFile(const std::filesystem::path& folder,
                                        const std::string& name, std::string_view bytes,
                                        Durability durability) {
    using Stage = WriteFailure::Stage;
    // Every step below works on this one opened folder, so the folder that was checked is
    // the folder that is written, whatever happens to its path meanwhile.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        int e = errno;
        return WriteFailure{Stage::folder, e == ELOOP || e == ENOTDIR
                                               ? "is not private to this user"
                                               : "cannot be read: " + reason(e)};
    }
    struct stat st {};
    if (::fstat(dir, &st) != 0) {
        int e = errno;
        ::close(dir);
        return WriteFailure{Stage::folder, "cannot be read: " + reason(e)};
    }
    if (auto problem = privacyProblem(st)) {
        ::close(dir);
        return WriteFailure{Stage::folder, *problem};
    }
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = temporaryName(name);
        fd =
            ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    auto fail = [&](int e) {
        if (fd >= 0) {
            ::close(fd);
        }
        if (!temp.empty()) {
            ::unlinkat(dir, temp.c_str(), 0);
        }
        ::close(dir);
        return WriteFailure{Stage::write, reason(e)};
    };
    if (fd < 0) {
        int e = errno;
        temp.clear();
        return fail(e);
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(errno);
        }
        written += std::size_t(n);
    }
    if (durability == Durability::synced && ::fsync(fd) != 0) {
        return fail(errno);
    }
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0 || ::renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
        return fail(errno);
    }
    ::close(dir);
    return std::nullopt;
}

} // namespace kinesto::PrivateFiles
