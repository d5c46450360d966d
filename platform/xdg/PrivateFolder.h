#pragma once
// The app's folder for short-lived files that nobody else may read or plant: images the user
// attaches before they are sent, audio chunks before they are transcribed. It lies in the
// user's runtime folder ($XDG_RUNTIME_DIR, memory that the session clears at logout), else in
// the user's cache folder, never in the shared temporary folder, where another local user can
// make the folder first or read what lands in it.
//
// A folder counts as private when lstat shows a real folder (not a symbolic link) owned by
// this user with mode 0700; one that exists and is not is refused, never repaired or used.
// Files are made exclusively (a name that exists, a link included, fails) with mode 0600.

#include "platform/xdg/DesktopEntry.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace torvane::platform::xdg {

// The folder cannot be made or is not private, or a file cannot be made; the text names the
// path and why.
class PrivateFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "$XDG_RUNTIME_DIR/torvane" when the variable names an absolute folder of this user, else
// "$XDG_CACHE_HOME/torvane" ("~/.cache/torvane" when unset or relative). Made with mode 0700
// when missing (missing folders above it in the cache folder too); checked on every call.
std::filesystem::path privateFolder(const EnvironmentReader& environment = processEnvironment());

// `name` (one path component) in `parent`, a private folder: made with mode 0700, or, when it
// exists, checked as private. Answers its path.
std::filesystem::path privateSubfolder(const std::filesystem::path& parent,
                                       const std::string& name);

// `folder` (an absolute path) made with mode 0700 when missing, the folders missing above it
// too (the user's own, made private like it; ones that exist are left as they are), or, when it
// exists, checked as private. Answers its path.
std::filesystem::path privateFolderAt(const std::filesystem::path& folder);

// Why the folder is not private ("is a symbolic link", "is owned by another user", ...); empty
// when it is.
std::string folderProblem(const std::filesystem::path& folder);

// Makes `path` as a new file, O_CREAT | O_EXCL | O_NOFOLLOW with mode 0600, after checking that
// its folder is private. Answers the open descriptor (write-only, close-on-exec), which the
// caller closes.
int createPrivateFile(const std::filesystem::path& path);

} // namespace torvane::platform::xdg
