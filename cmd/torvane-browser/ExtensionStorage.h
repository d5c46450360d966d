#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Finding which browser profile holds an extension instance, by looking for the instance id in
// the extension's local storage (LevelDB log and table files). Only what the search needs is
// read: log record payloads and table blocks, Snappy-compressed ones included. Every offset and
// length is checked against the file before use, and no decoded block may exceed 32 MiB.
namespace torvane::browser {

inline constexpr std::uint64_t kMaxStorageFileSize = 32u * 1024u * 1024u;

struct ResolvedProfile {
    std::string browserID;
    std::string browserName;
    std::string instance;
    std::string directory;
    std::string displayName;
};

std::optional<ResolvedProfile> resolveProfileForInstanceID(const std::string& extensionID,
                                                           const std::string& instanceID);

bool levelDBFileContains(std::string_view fileName, std::string_view data, std::string_view needle);
std::string levelDBLogRecords(std::string_view data);
bool levelDBTableContains(std::string_view data, std::string_view needle);

struct BlockHandle {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::size_t used = 0; // bytes the handle took; 0 when it was missing or invalid
};
BlockHandle levelDBBlockHandle(std::string_view bytes);
// The block named by the handle at the start of `handleBytes`, decompressed when needed.
std::optional<std::string> levelDBBlock(std::string_view data, std::string_view handleBytes);

// An unsigned variable-length integer at `pos`; advances `pos`. nullopt when missing or invalid.
std::optional<std::uint64_t> readUvarint(std::string_view bytes, std::size_t& pos);

} // namespace torvane::browser
