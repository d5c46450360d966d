#pragma once
// Where meeting audio chunks are written: the app's private folder for short-lived files
// (platform/xdg/PrivateFolder.h, the one the composer's attachments use too), never the shared
// temporary folder, where another user could read the audio or plant a link under a chunk's
// name. Each chunk file is made there by name, exclusively and readable by its owner alone;
// what an earlier run left (a crash, a power cut) is removed when the app starts.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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
    // mode 0600, in a folder that is private. Throws ChunkFileError.
    virtual ChunkFile create(const std::string& name) = 0;
    // Removes the chunk files ("torvane-meeting-…") that are left in the folder.
    virtual void removeLeftovers() = 0;

    // The app's private folder, found on first use; when there is none, every creation fails
    // with the reason.
    static ChunkFolder& user();
};

// A private folder given by its path (tests, and the user's folder once found).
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

// The bytes of a chunk file as a request carries them: Base64 with padding, written straight
// into the request (a 30-second file is some 130 KB): `base64Size` bytes at `out`.
std::size_t base64Size(std::size_t bytes);
void base64Into(char* out, std::string_view bytes);

// The name prefix of every chunk file.
inline constexpr const char* chunkFilePrefix = "torvane-meeting-";

} // namespace torvane::meetings
