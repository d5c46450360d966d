#include "Torvane/meetings/MeetingChunkFiles.h"

#include "platform/xdg/PrivateFolder.h"

#include <cstdint>
#include <dirent.h>
#include <unistd.h>

namespace torvane::meetings {

namespace fs = std::filesystem;

ChunkFolder& ChunkFolder::user() {
    static PathChunkFolder* folder = [] {
        try {
            return new PathChunkFolder(platform::xdg::privateFolder());
        } catch (const platform::xdg::PrivateFolderError& e) {
            return new PathChunkFolder(std::nullopt, e.what());
        }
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
    try {
        file.descriptor = platform::xdg::createPrivateFile(file.path);
    } catch (const platform::xdg::PrivateFolderError& e) {
        throw ChunkFileError(e.what());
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

std::size_t base64Size(std::size_t bytes) {
    return (bytes + 2) / 3 * 4;
}

void base64Into(char* out, std::string_view bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char* at = out;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v =
            std::uint32_t(in[i]) << 16 | std::uint32_t(in[i + 1]) << 8 | in[i + 2];
        *at++ = alphabet[v >> 18];
        *at++ = alphabet[(v >> 12) & 63];
        *at++ = alphabet[(v >> 6) & 63];
        *at++ = alphabet[v & 63];
    }
    if (const auto left = bytes.size() - i; left > 0) {
        std::uint32_t v = std::uint32_t(in[i]) << 16;
        if (left == 2) {
            v |= std::uint32_t(in[i + 1]) << 8;
        }
        at[0] = alphabet[v >> 18];
        at[1] = alphabet[(v >> 12) & 63];
        at[2] = left == 2 ? alphabet[(v >> 6) & 63] : '=';
        at[3] = '=';
    }
}

} // namespace torvane::meetings
