#pragma once
// Files the toolkit keeps in folders private to the user: a folder counts as private when it
// is a real directory (not a symbolic link) owned by this user that nobody else may enter.
// Files there are replaced atomically, through a temporary file of the same folder, so a
// reader sees the old bytes or the new ones and another local user can neither plant nor
// redirect them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kinesto::PrivateFiles {

// Why the folder is not private to this user ("cannot be read: <reason>" or "is not private
// to this user"); none when it is.
std::optional<std::string> folderProblem(const std::filesystem::path& folder);

// Makes the folder and any missing folder above it, each new one private (mode 0700); false
// with the reason when one cannot be made. Folders that exist are left as they are.
std::optional<std::string> makeFolders(const std::filesystem::path& folder);

struct WriteFailure {
    // `folder`: the folder is missing or not private (text as folderProblem gives it);
    // `write`: the bytes could not be written (the system's reason).
    enum class Stage { folder, write } stage;
    std::string text;
};

// Whether the bytes reach the disk before the file is replaced (a state that must survive a
// crash) or only the page cache (a record rewritten many times a second).
enum class Durability { synced, cached };

// Replaces `folder`/`name` with the bytes, after checking, on the opened folder itself, that
// the folder is private. A symbolic link in the file's place is replaced, never followed.
std::optional<WriteFailure> replaceFile(const std::filesystem::path& folder,
                                        const std::string& name, std::string_view bytes,
                                        Durability durability);

} // namespace kinesto::PrivateFiles
