#include "platform/xdg/DesktopEntry.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane::platform::xdg {

namespace fs = std::filesystem;

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// The escapes of string values: \s \n \t \r \\ (any other backslash stays as it is).
std::string unescape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += '\\';
            out += value[i];
        }
    }
    return out;
}

// The locale names a translated key is looked up under, best first: lang_COUNTRY@MODIFIER,
// lang_COUNTRY, lang@MODIFIER, lang.
std::vector<std::string> localeCandidates(const std::string& locale) {
    std::string lang = locale;
    std::string modifier;
    if (auto at = lang.find('@'); at != std::string::npos) {
        modifier = lang.substr(at + 1);
        lang.erase(at);
    }
    if (auto dot = lang.find('.'); dot != std::string::npos) {
        lang.erase(dot);
    }
    std::string country;
    if (auto underscore = lang.find('_'); underscore != std::string::npos) {
        country = lang.substr(underscore + 1);
        lang.erase(underscore);
    }
    std::vector<std::string> out;
    if (!country.empty() && !modifier.empty()) {
        out.push_back(lang + "_" + country + "@" + modifier);
    }
    if (!country.empty()) {
        out.push_back(lang + "_" + country);
    }
    if (!modifier.empty()) {
        out.push_back(lang + "@" + modifier);
    }
    out.push_back(lang);
    return out;
}

std::string readFile(const fs::path& path) {
    return readDesktopEntryFile(path).value_or(std::string());
}

bool isExecutable(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

EnvironmentReader processEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
}

std::optional<std::string> readDesktopEntryFile(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension != ".desktop") {
        return std::nullopt;
    }
    // Opened without waiting (a pipe in the file's place never blocks), then judged on what was
    // opened: only a regular file of at most maxDesktopEntryBytes is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxDesktopEntryBytes) {
        return std::nullopt;
    }
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            return text;
        }
        if (text.size() + std::size_t(n) > std::size_t(maxDesktopEntryBytes)) {
            return std::nullopt; // grew while it was read
        }
        text.append(buffer, std::size_t(n));
    }
}

std::optional<std::string> DesktopEntry::program() const {
    try {
        auto arguments = execArguments(*this);
        return arguments.empty() ? std::nullopt : std::optional(arguments.front());
    } catch (const DesktopEntryError&) {
        return std::nullopt;
    }
}

std::string desktopEntryID(const fs::path& relativePath) {
    std::string id = relativePath.generic_string();
    constexpr std::string_view suffix = ".desktop";
    if (id.size() >= suffix.size() &&
        id.compare(id.size() - suffix.size(), suffix.size(), suffix) == 0) {
        id.erase(id.size() - suffix.size());
    }
    std::replace(id.begin(), id.end(), '/', '-');
    return id;
}

std::optional<std::string> messagesLocale(const EnvironmentReader& environment) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto value = environment(name); value && !value->empty()) {
            if (*value == "C" || *value == "POSIX" || value->rfind("C.", 0) == 0) {
                return std::nullopt;
            }
            return value;
        }
    }
    return std::nullopt;
}

std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, std::string id,
                                              fs::path location,
                                              const std::optional<std::string>& locale) {
    // The keys of the main group; translated keys as "Key[locale]".
    std::map<std::string, std::string, std::less<>> keys;
    bool inMain = false;
    bool sawMain = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        auto line = trim(text.substr(start, end == std::string_view::npos ? end : end - start));
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            if (sawMain && inMain) {
                break; // the main group ended; later groups are actions
            }
            inMain = line == "[Desktop Entry]";
            sawMain = sawMain || inMain;
            continue;
        }
        if (!inMain) {
            continue;
        }
        auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        auto key = std::string(trim(line.substr(0, equals)));
        // The first occurrence of a key counts.
        keys.try_emplace(std::move(key), std::string(trim(line.substr(equals + 1))));
    }
    if (!sawMain) {
        return std::nullopt;
    }
    auto get = [&](std::string_view key) -> std::optional<std::string> {
        auto it = keys.find(key);
        return it == keys.end() ? std::nullopt : std::optional(unescape(it->second));
    };
    auto translated = [&](const std::string& key) -> std::optional<std::string> {
        if (locale) {
            for (auto& candidate : localeCandidates(*locale)) {
                if (auto value = get(key + "[" + candidate + "]")) {
                    return value;
                }
            }
        }
        return get(key);
    };
    auto flag = [&](std::string_view key) {
        return get(key) == std::optional<std::string>("true");
    };

    DesktopEntry entry;
    entry.id = std::move(id);
    entry.location = std::move(location);
    entry.type = get("Type").value_or("");
    entry.name = translated("Name");
    entry.untranslatedName = get("Name");
    // Unescaped as a string first; the quoting rules of the command line come after.
    entry.exec = get("Exec");
    entry.tryExec = get("TryExec");
    entry.workingDirectory = get("Path");
    entry.icon = translated("Icon");
    entry.startupWMClass = get("StartupWMClass");
    entry.noDisplay = flag("NoDisplay");
    entry.hidden = flag("Hidden");
    entry.terminal = flag("Terminal");
    // A list of strings: each ends with ";" (the last one may lack it).
    if (auto categories = get("Categories")) {
        std::string_view rest = *categories;
        while (!rest.empty()) {
            auto end = rest.find(';');
            auto item = trim(rest.substr(0, end));
            if (!item.empty()) {
                entry.categories.emplace_back(item);
            }
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }
    return entry;
}

std::vector<std::string> execArguments(const DesktopEntry& entry) {
    if (!entry.exec || trim(*entry.exec).empty()) {
        throw DesktopEntryError("desktop entry " + entry.id + " has no command (Exec)");
    }
    const std::string& exec = *entry.exec;
    // Split into arguments: blanks separate them; a double-quoted part keeps its blanks, and a
    // backslash inside it escapes one of " ` $ \.
    struct Word {
        std::string text;
        bool quoted = false;
    };
    std::vector<Word> words;
    std::optional<Word> current;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (current) {
                words.push_back(std::move(*current));
                current.reset();
            }
            continue;
        }
        if (!current) {
            current = Word{};
        }
        if (c != '"') {
            current->text += c;
            continue;
        }
        current->quoted = true;
        bool closed = false;
        for (++i; i < exec.size(); ++i) {
            char q = exec[i];
            if (q == '"') {
                closed = true;
                break;
            }
            if (q == '\\' && i + 1 < exec.size() &&
                std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
                q = exec[++i];
            }
            current->text += q;
        }
        if (!closed) {
            throw DesktopEntryError("desktop entry " + entry.id +
                                    " has a command with an unclosed quote: " + exec);
        }
    }
    if (current) {
        words.push_back(std::move(*current));
    }

    std::vector<std::string> out;
    for (auto& word : words) {
        const std::string& w = word.text;
        // A field code that stands alone may expand to nothing or to several arguments.
        if (!word.quoted && w.size() == 2 && w[0] == '%') {
            switch (w[1]) {
            case 'f':
            case 'F':
            case 'u':
            case 'U':
            case 'd':
            case 'D':
            case 'n':
            case 'N':
            case 'v':
            case 'm':
                continue;
            case 'i':
                if (entry.icon && !entry.icon->empty()) {
                    out.push_back("--icon");
                    out.push_back(*entry.icon);
                }
                continue;
            default:
                break;
            }
        }
        std::string arg;
        for (std::size_t i = 0; i < w.size(); ++i) {
            if (w[i] != '%') {
                arg += w[i];
                continue;
            }
            if (i + 1 == w.size()) {
                throw DesktopEntryError("desktop entry " + entry.id +
                                        " has a command that ends in a lone %: " + exec);
            }
            char code = w[++i];
            switch (code) {
            case '%':
                arg += '%';
                break;
            case 'c':
                arg += entry.name.value_or("");
                break;
            case 'k':
                arg += entry.location.string();
                break;
            case 'f':
            case 'u':
            case 'd':
            case 'n':
            case 'v':
            case 'm':
                break; // no file or address to put here
            default:
                throw DesktopEntryError("desktop entry " + entry.id +
                                        " has a command with the unknown field code %" +
                                        std::string(1, code) + ": " + exec);
            }
        }
        out.push_back(std::move(arg));
    }
    if (out.empty()) {
        throw DesktopEntryError("desktop entry " + entry.id + " has no command (Exec)");
    }
    return out;
}

std::vector<fs::path> applicationFolders(const EnvironmentReader& environment) {
    std::vector<fs::path> out;
    auto add = [&](const fs::path& base) {
        if (!base.is_absolute()) {
            return; // the XDG base directory rules ignore relative paths
        }
        auto folder = base / "applications";
        if (std::find(out.begin(), out.end(), folder) == out.end()) {
            out.push_back(folder);
        }
    };
    auto dataHome = environment("XDG_DATA_HOME");
    if (dataHome && !dataHome->empty()) {
        add(*dataHome);
    } else if (auto home = environment("HOME"); home && !home->empty()) {
        add(fs::path(*home) / ".local" / "share");
    }
    auto dataDirs = environment("XDG_DATA_DIRS");
    std::string dirs =
        dataDirs && !dataDirs->empty() ? *dataDirs : std::string("/usr/local/share/:/usr/share/");
    std::size_t start = 0;
    while (start <= dirs.size()) {
        auto end = dirs.find(':', start);
        auto dir = dirs.substr(start, end == std::string::npos ? end : end - start);
        if (!dir.empty()) {
            add(fs::path(dir).lexically_normal());
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return out;
}

std::optional<fs::path> findProgram(const std::string& program,
                                    const EnvironmentReader& environment) {
    if (program.empty()) {
        return std::nullopt;
    }
    if (program.find('/') != std::string::npos) {
        return isExecutable(program) ? std::optional<fs::path>(program) : std::nullopt;
    }
    auto path = environment("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find(':', start);
        auto dir = path.substr(start, end == std::string::npos ? end : end - start);
        if (!dir.empty()) {
            auto candidate = fs::path(dir) / program;
            if (isExecutable(candidate)) {
                return candidate;
            }
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::vector<DesktopEntry> scanApplications(const std::vector<fs::path>& folders,
                                           const EnvironmentReader& environment) {
    const auto locale = messagesLocale(environment);
    std::vector<std::string> seen;
    std::vector<DesktopEntry> out;
    for (auto& folder : folders) {
        std::vector<fs::path> files;
        std::error_code ec;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                            ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            auto name = it->path().filename().string();
            if (!name.empty() && name.front() == '.') {
                if (it->is_directory(ec)) {
                    it.disable_recursion_pending();
                }
                continue;
            }
            if (it->path().extension() == ".desktop" && it->is_regular_file(ec)) {
                files.push_back(it->path());
            }
        }
        std::sort(files.begin(), files.end());
        for (auto& file : files) {
            auto id = desktopEntryID(file.lexically_relative(folder));
            if (std::find(seen.begin(), seen.end(), id) != seen.end()) {
                continue;
            }
            // The first file of an id decides, even one that hides the app.
            seen.push_back(id);
            auto entry = parseDesktopEntry(readFile(file), id, file, locale);
            if (!entry || entry->type != "Application" || entry->hidden) {
                continue;
            }
            if (entry->tryExec && !findProgram(*entry->tryExec, environment)) {
                continue;
            }
            out.push_back(std::move(*entry));
        }
    }
    return out;
}

} // namespace torvane::platform::xdg
