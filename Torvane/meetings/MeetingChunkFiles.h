#pragma once
// Where meeting audio chunks are written: a folder only this user can enter, never the shared
// temporary folder, where another user could read the audio or plant a link under a chunk's
// name. Each chunk file is made here by name, exclusively and readable by its owner alone; what
// an earlier run left (a crash, a power cut) is removed when the app starts.
//
// The folder is the user's runtime folder ($XDG_RUNTIME_DIR), else the cache folder, with a
// "torvane" folder of ours inside: made with mode 0700, and taken only when it is a real
// folder (checked with lstat, never followed), the user's own and closed to others.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace torvane::meetings {

// A chunk file that could not be made, with the system's reason.
class ChunkFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One newly made chunk file: open for writing, which its holder closes.
struct ChunkFile {
    int descriptor = -1;
    std::filesystem::path path;
};

class ChunkFolder {
public:
    virtual ~ChunkFolder() = default;
    // Makes the file `name` in the folder: exclusively (an existing file or link fails), with
    // mode 0600. Throws ChunkFileError.
    virtual ChunkFile create(const std::string& name) = 0;
    // Removes the chunk files ("torvane-meeting-…") that are left in the folder.
    virtual void removeLeftovers() = 0;

    // The user's private folder, found on first use; none when neither base folder can hold
    // one (its creation then fails with the reason).
    static ChunkFolder& user();
};

// A folder given by its path (tests, and the user's folder once found).
class PathChunkFolder final : public ChunkFolder {
public:
    explicit PathChunkFolder(std::optional<std::filesystem::path> folder,
                             std::string unavailable = {});
    ChunkFile create(const std::string& name) override;
    void removeLeftovers() override;
    const std::optional<std::filesystem::path>& folder() const { return folder_; }

private:
    std::optional<std::filesystem::path> folder_;
    std::string unavailable_;
};

// The private folder inside `base` (made when missing); none, with the reason in `why`, when
// `base` or the folder is not safe to use.
std::optional<std::filesystem::path> privateFolderIn(const std::filesystem::path& base,
                                                     std::string* why = nullptr);

// The name prefix of every chunk file.
inline constexpr const char* chunkFilePrefix = "torvane-meeting-";

} // namespace torvane::meetings
