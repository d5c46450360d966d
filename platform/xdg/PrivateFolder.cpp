#include "platform/xdg/PrivateFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane::platform::xdg {

namespace fs = std::filesystem;

namespace {

constexpr const char* folderName = "torvane";

std::string reason(int error) {
    return std::strerror(error);
}

[[noreturn]] void fail(const fs::path& path, const std::string& why) {
    throw PrivateFolderError("the private folder " + path.string() + " " + why);
}

// An absolute folder of this user named by the variable (a folder it may hold ours in).
std::optional<fs::path> ownFolder(const EnvironmentReader& environment, const char* variable) {
    const auto value = environment(variable);
    if (!value || value->empty() || !fs::path(*value).is_absolute()) {
        return std::nullopt;
    }
    struct stat st {};
    if (::lstat(value->c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        return std::nullopt;
    }
    return fs::path(*value);
}

// Makes the folder with mode 0700 unless it exists; then checks it.
void makePrivate(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0) {
        // The umask may have taken bits the check below expects.
        if (::chmod(folder.c_str(), 0700) != 0) {
            fail(folder, "cannot be made private: " + reason(errno));
        }
    } else if (errno != EEXIST) {
        fail(folder, "cannot be made: " + reason(errno));
    }
    if (auto problem = folderProblem(folder); !problem.empty()) {
        fail(folder, problem);
    }
}

} // namespace

std::string folderProblem(const fs::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        return "cannot be read: " + reason(errno);
    }
    if (S_ISLNK(st.st_mode)) {
        return "is a symbolic link";
    }
    if (!S_ISDIR(st.st_mode)) {
        return "is not a folder";
    }
    if (st.st_uid != ::geteuid()) {
        return "is owned by another user";
    }
    if ((st.st_mode & 07777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        return std::string("has mode ") + mode + " instead of 0700";
    }
    return {};
}

fs::path privateFolder(const EnvironmentReader& environment) {
    if (const auto runtime = ownFolder(environment, "XDG_RUNTIME_DIR")) {
        const auto folder = *runtime / folderName;
        makePrivate(folder);
        return folder;
    }
    fs::path cache;
    if (const auto value = environment("XDG_CACHE_HOME");
        value && !value->empty() && fs::path(*value).is_absolute()) {
        cache = *value;
    } else {
        const auto home = environment("HOME");
        if (!home || home->empty() || !fs::path(*home).is_absolute()) {
            throw PrivateFolderError(
                "the private folder has no place: neither XDG_RUNTIME_DIR, XDG_CACHE_HOME nor "
                "HOME names a folder");
        }
        cache = fs::path(*home) / ".cache";
    }
    return privateFolderAt(cache / folderName);
}

fs::path privateFolderAt(const fs::path& folder) {
    if (!folder.is_absolute()) {
        fail(folder, "is not an absolute path");
    }
    // Folders missing above it are the user's own and made private too (as the XDG folders
    // are); ones that exist are left as they are.
    fs::path above;
    const auto normal = folder.lexically_normal();
    const auto parent = normal.parent_path();
    for (const auto& part : parent) {
        above /= part;
        if (::mkdir(above.c_str(), 0700) != 0 && errno != EEXIST) {
            fail(normal, "cannot be made: " + above.string() + ": " + reason(errno));
        }
    }
    makePrivate(normal);
    return normal;
}

fs::path privateSubfolder(const fs::path& parent, const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        throw PrivateFolderError("the private folder " + parent.string() + " takes no folder \"" +
                                 name + "\"");
    }
    if (auto problem = folderProblem(parent); !problem.empty()) {
        fail(parent, problem);
    }
    const auto folder = parent / name;
    makePrivate(folder);
    return folder;
}

int createPrivateFile(const fs::path& path) {
    const auto folder = path.parent_path();
    if (auto problem = folderProblem(folder); !problem.empty()) {
        fail(folder, problem);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw PrivateFolderError("the private file " + path.string() +
                                 " cannot be made: " + reason(errno));
    }
    // The umask cannot widen 0600, but it may narrow it: the owner must still write it.
    if (::fchmod(fd, 0600) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        throw PrivateFolderError("the private file " + path.string() +
                                 " cannot be made private: " + reason(error));
    }
    return fd;
}

} // namespace torvane::platform::xdg
