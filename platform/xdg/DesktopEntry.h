#pragma once
// Desktop entries: the .desktop files through which a Linux desktop knows its applications.
//
// An application's identifier is its desktop-entry id: the file's path below an
// "applications" folder of the XDG data folders, with "/" turned into "-" and without the
// ".desktop" suffix (a Flatpak app's id is its reverse-domain name). The folders are searched
// in the XDG order ($XDG_DATA_HOME first, then each of $XDG_DATA_DIRS), and the first file of
// an id hides every later one.
//
// The command of an entry (its Exec key) becomes an argument list here, with the quoting and
// field codes of the desktop-entry format handled, so that it is run without a shell.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::platform::xdg {

// Reads the environment: a variable's value, none when unset.
using EnvironmentReader = std::function<std::optional<std::string>(const std::string&)>;
EnvironmentReader processEnvironment();

// An Exec value that cannot become an argument list.
class DesktopEntryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DesktopEntry {
    std::string id;
    std::filesystem::path location;
    // "Type": "Application", "Link" or "Directory".
    std::string type;
    // "Name" in the user's language, else the untranslated one; "Name" untranslated.
    std::optional<std::string> name;
    std::optional<std::string> untranslatedName;
    std::optional<std::string> exec;
    std::optional<std::string> tryExec;
    std::optional<std::string> workingDirectory; // "Path"
    std::optional<std::string> icon;
    std::optional<std::string> startupWMClass;
    bool noDisplay = false;
    bool hidden = false;
    bool terminal = false;
    // "Categories", in order.
    std::vector<std::string> categories;

    // The program Exec runs, as written (its first argument); none without a valid Exec.
    std::optional<std::string> program() const;
};

// The desktop-entry id of a file's path relative to its "applications" folder.
std::string desktopEntryID(const std::filesystem::path& relativePath);

// The user's language as the locale variables give it (LC_ALL, LC_MESSAGES, LANG), for
// translated keys; none for the C and POSIX locales.
std::optional<std::string> messagesLocale(const EnvironmentReader& environment);

// The largest desktop entry read (1 MiB): real ones, with all their translations, are far
// smaller.
inline constexpr std::int64_t maxDesktopEntryBytes = 1 << 20;

// The text of a desktop entry's file: only a regular file named "*.desktop" (in any letter
// case) of at most maxDesktopEntryBytes; none for anything else (a device, a pipe, a folder, a
// larger file) or when it cannot be read. A path from elsewhere (the runtime host, a running
// app) is read only through this.
std::optional<std::string> readDesktopEntryFile(const std::filesystem::path& path);

// Parses the text of a .desktop file; none when it has no "[Desktop Entry]" group.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, std::string id,
                                              std::filesystem::path location,
                                              const std::optional<std::string>& locale);

// The argument list of the entry's command, with no files or addresses to open: field codes
// for files and addresses drop out, %i becomes "--icon" and the icon, %c the name, %k the
// entry's location, %% a percent sign. Throws DesktopEntryError for an entry without Exec,
// unbalanced quotes or an unknown field code.
std::vector<std::string> execArguments(const DesktopEntry& entry);

// The "applications" folders in search order.
std::vector<std::filesystem::path> applicationFolders(const EnvironmentReader& environment);

// The application entries of the folders (Type=Application, not Hidden, with a TryExec that
// exists when one is given), each id once as its first file gives it; in search order, and by
// path within a folder. Unreadable files and folders are skipped.
std::vector<DesktopEntry> scanApplications(const std::vector<std::filesystem::path>& folders,
                                           const EnvironmentReader& environment);

// The executable a program name runs: a path containing "/" as it is, else the first
// executable file of that name in PATH; none when there is none.
std::optional<std::filesystem::path> findProgram(const std::string& program,
                                                 const EnvironmentReader& environment);

} // namespace torvane::platform::xdg
