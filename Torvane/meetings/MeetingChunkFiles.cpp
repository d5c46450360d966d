#include "Torvane/meetings/MeetingChunkFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace torvane::meetings {

namespace fs = std::filesystem;

namespace {

std::string reason(int error) {
    return std::strerror(error);
}

// A real folder (not a link), owned by this user, that no one else may enter or write.
bool isPrivateFolder(const fs::path& path, std::string* why) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (why) {
            *why = path.string() + ": " + reason(errno);
        }
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (why) {
            *why = path.string() + " is not a folder";
        }
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        if (why) {
            *why = path.string() + " belongs to another user";
        }
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        if (why) {
            *why = path.string() + " is open to other users";
        }
        return false;
    }
    return true;
}

std::optional<fs::path> absoluteFolder(const char* variable) {
    const char* value = std::getenv(variable);
    if (!value || !*value) {
        return std::nullopt;
    }
    fs::path p(value);
    return p.is_absolute() ? std::optional(p) : std::nullopt;
}

} // namespace

std::optional<fs::path> privateFolderIn(const fs::path& base, std::string* why) {
    // The base itself may be shared (a cache folder is 0755): only ours must be private.
    struct stat st {};
    if (::lstat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        if (why) {
            *why = base.string() + " is not a folder of this user";
        }
        return std::nullopt;
    }
    const fs::path folder = base / "torvane";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (why) {
            *why = folder.string() + ": " + reason(errno);
        }
        return std::nullopt;
    }
    if (!isPrivateFolder(folder, why)) {
        return std::nullopt;
    }
    return folder;
}

ChunkFolder& ChunkFolder::user() {
    static PathChunkFolder* folder = [] {
        std::string why;
        std::vector<fs::path> bases;
        if (auto runtime = absoluteFolder("XDG_RUNTIME_DIR")) {
            bases.push_back(*runtime);
        }
        if (auto cache = absoluteFolder("XDG_CACHE_HOME")) {
            bases.push_back(*cache);
        } else if (auto home = absoluteFolder("HOME")) {
            std::error_code ec;
            fs::create_directories(*home / ".cache", ec);
            bases.push_back(*home / ".cache");
        }
        for (const auto& base : bases) {
            if (auto found = privateFolderIn(base, &why)) {
                return new PathChunkFolder(found);
            }
        }
        return new PathChunkFolder(std::nullopt, why.empty() ? "no folder for meeting audio" : why);
    }();
    return *folder;
}

PathChunkFolder::PathChunkFolder(std::optional<fs::path> folder, std::string unavailable)
    : folder_(std::move(folder))
    , unavailable_(std::move(unavailable)) {}

ChunkFile PathChunkFolder::create(const std::string& name) {
    if (!folder_) {
        throw ChunkFileError("Meeting audio has nowhere to go: " + unavailable_);
    }
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        throw ChunkFileError("Not a chunk file name: " + name);
    }
    ChunkFile file;
    file.path = *folder_ / name;
    file.descriptor =
        ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file.descriptor < 0) {
        throw ChunkFileError(file.path.string() + ": " + reason(errno));
    }
    return file;
}

void PathChunkFolder::removeLeftovers() {
    if (!folder_) {
        return;
    }
    DIR* dir = ::opendir(folder_->c_str());
    if (!dir) {
        return;
    }
    const std::string prefix = chunkFilePrefix;
    while (auto* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind(prefix, 0) != 0) {
            continue;
        }
        // unlink never follows a link: a planted one is removed itself.
        ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::closedir(dir);
}

} // namespace torvane::meetings
