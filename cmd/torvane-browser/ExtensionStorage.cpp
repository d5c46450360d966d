#include "cmd/torvane-browser/ExtensionStorage.h"

#include "cmd/torvane-browser/BrowserProfiles.h"
#include "internal/wire/Error.h"

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <snappy.h>
#include <sys/stat.h>

namespace torvane::browser {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLogBlockSize = 32768;
constexpr std::size_t kFooterSize = 48;
constexpr std::uint64_t kTableMagic = 0xdb4775248b80fb57ull;

bool contains(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) {
        return true;
    }
    return std::search(haystack.begin(), haystack.end(),
                       std::boyer_moore_horspool_searcher(needle.begin(), needle.end())) !=
           haystack.end();
}

std::uint32_t le32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}

std::uint64_t le64(std::string_view b, std::size_t at) {
    return static_cast<std::uint64_t>(le32(b, at)) |
           (static_cast<std::uint64_t>(le32(b, at + 4)) << 32);
}

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

} // namespace

std::optional<std::uint64_t> readUvarint(std::string_view bytes, std::size_t& pos) {
    std::uint64_t value = 0;
    for (int i = 0; i < 10; ++i) {
        if (pos >= bytes.size()) {
            return std::nullopt;
        }
        const auto b = static_cast<unsigned char>(bytes[pos++]);
        if (i == 9 && b > 1) {
            return std::nullopt;
        }
        value |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
        if ((b & 0x80) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

BlockHandle levelDBBlockHandle(std::string_view bytes) {
    std::size_t pos = 0;
    const auto offset = readUvarint(bytes, pos);
    if (!offset) {
        return {};
    }
    const auto size = readUvarint(bytes, pos);
    if (!size) {
        return {};
    }
    return {*offset, *size, pos};
}

std::optional<std::string> levelDBBlock(std::string_view data, std::string_view handleBytes) {
    const BlockHandle h = levelDBBlockHandle(handleBytes);
    const std::uint64_t len = data.size();
    // The block and its 5-byte trailer (compression byte, checksum) must lie inside the file.
    if (h.offset > len || h.size > len - h.offset || len - h.offset - h.size <= 4) {
        return std::nullopt;
    }
    const std::string_view block = data.substr(h.offset, h.size);
    const auto compression = static_cast<unsigned char>(data[h.offset + h.size]);
    if (compression == 0) {
        return std::string(block);
    }
    if (compression != 1) {
        return std::nullopt;
    }
    std::size_t decoded = 0;
    if (!snappy::GetUncompressedLength(block.data(), block.size(), &decoded) ||
        decoded > kMaxStorageFileSize) {
        return std::nullopt;
    }
    std::string out;
    if (!snappy::Uncompress(block.data(), block.size(), &out)) {
        return std::nullopt;
    }
    return out;
}

std::string levelDBLogRecords(std::string_view data) {
    std::string out;
    for (std::size_t blockStart = 0; blockStart < data.size(); blockStart += kLogBlockSize) {
        const std::size_t blockEnd = std::min(data.size(), blockStart + kLogBlockSize);
        std::size_t pos = blockStart;
        while (blockEnd - pos >= 7) {
            const std::size_t length =
                static_cast<unsigned char>(data[pos + 4]) |
                (static_cast<std::size_t>(static_cast<unsigned char>(data[pos + 5])) << 8);
            const auto type = static_cast<unsigned char>(data[pos + 6]);
            if (type == 0) {
                break;
            }
            pos += 7;
            if (length > blockEnd - pos) {
                break;
            }
            out.append(data.substr(pos, length));
            pos += length;
        }
    }
    return out;
}

bool levelDBTableContains(std::string_view data, std::string_view needle) {
    if (data.size() < kFooterSize || le64(data, data.size() - 8) != kTableMagic) {
        return false;
    }
    const std::string_view footer = data.substr(data.size() - kFooterSize);
    const BlockHandle metaindex = levelDBBlockHandle(footer);
    if (metaindex.used == 0) {
        return false;
    }
    const auto index = levelDBBlock(data, footer.substr(metaindex.used));
    if (!index || index->size() < 4) {
        return false;
    }
    const std::uint64_t restarts = le32(*index, index->size() - 4);
    const std::uint64_t trailer = restarts * 4 + 4;
    if (trailer > index->size()) {
        return false;
    }
    const std::string_view entries(index->data(), index->size() - trailer);
    std::size_t pos = 0;
    while (pos < entries.size()) {
        const auto shared = readUvarint(entries, pos);
        const auto unshared = shared ? readUvarint(entries, pos) : std::nullopt;
        const auto valueLength = unshared ? readUvarint(entries, pos) : std::nullopt;
        if (!valueLength) {
            return false;
        }
        if (*unshared > entries.size() - pos) {
            break;
        }
        pos += *unshared;
        if (*valueLength > entries.size() - pos) {
            break;
        }
        const std::string_view handle = entries.substr(pos, *valueLength);
        if (const auto block = levelDBBlock(data, handle); block && contains(*block, needle)) {
            return true;
        }
        pos += *valueLength;
    }
    return false;
}

bool levelDBFileContains(std::string_view fileName, std::string_view data,
                         std::string_view needle) {
    if (contains(data, needle)) {
        return true;
    }
    if (endsWith(fileName, ".ldb")) {
        return levelDBTableContains(data, needle);
    }
    return contains(levelDBLogRecords(data), needle);
}

std::optional<ResolvedProfile> resolveProfileForInstanceID(const std::string& extensionID,
                                                           const std::string& instanceID) {
    if (extensionID.empty() || instanceID.empty()) {
        return std::nullopt;
    }
    std::vector<BrowserProfileRoot> roots;
    try {
        roots = supportedBrowserProfileRoots();
    } catch (const wire::Error&) {
        return std::nullopt;
    }
    for (const auto& root : roots) {
        std::vector<std::string> dirs;
        try {
            dirs = chromeProfileDirs(root.Root);
        } catch (const wire::Error&) {
            continue;
        }
        std::optional<std::map<std::string, std::string>> names;
        for (const auto& dir : dirs) {
            const std::string storage =
                (fs::path(dir) / "Local Extension Settings" / extensionID).string();
            DIR* d = ::opendir(storage.c_str());
            if (!d) {
                continue;
            }
            std::vector<std::string> files;
            while (dirent* e = ::readdir(d)) {
                const std::string name = e->d_name;
                if (endsWith(name, ".log") || endsWith(name, ".ldb")) {
                    files.push_back(name);
                }
            }
            ::closedir(d);
            std::sort(files.begin(), files.end());
            for (const auto& name : files) {
                const std::string file = storage + "/" + name;
                struct stat st {};
                if (::lstat(file.c_str(), &st) != 0 || S_ISDIR(st.st_mode) ||
                    static_cast<std::uint64_t>(st.st_size) > kMaxStorageFileSize) {
                    continue;
                }
                const auto bytes = readFileIfPossible(file, kMaxStorageFileSize);
                if (!bytes || !levelDBFileContains(name, *bytes, instanceID)) {
                    continue;
                }
                if (!names) {
                    names = chromeProfileDisplayNames(root.Root);
                }
                const std::string folder = fs::path(dir).filename().string();
                const auto n = names->find(folder);
                return ResolvedProfile{root.BrowserID, root.BrowserName, root.BrowserInstance,
                                       folder, n == names->end() ? "" : n->second};
            }
        }
    }
    return std::nullopt;
}

} // namespace torvane::browser
