#include "cmd/torvane-browser/BrowserProfiles.h"

#include "cmd/torvane-browser/BackendClient.h"
#include "internal/wire/Error.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane::browser {

namespace fs = std::filesystem;
namespace json = boost::json;
using wire::Error;

namespace {

// Names in a folder, sorted by name; throws with the system error code when it cannot be read.
struct DirEntry {
    std::string name;
    bool isDir = false;
};

std::vector<DirEntry> readDir(const std::string& path) {
    DIR* d = ::opendir(path.c_str());
    if (!d) {
        throw wire::systemError("open " + path, std::error_code(errno, std::generic_category()));
    }
    std::vector<DirEntry> out;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        bool isDir = false;
        if (e->d_type == DT_DIR) {
            isDir = true;
        } else if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            isDir = ::lstat((path + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        out.push_back({name, isDir});
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return out;
}

// The leading decimal integer of a version component, as a formatted scan reads it.
long long leadingInteger(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    long long n = 0;
    bool any = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        any = true;
        if (n < 100000000000000000LL) {
            n = n * 10 + (s[i] - '0');
        }
        ++i;
    }
    if (!any) {
        return 0;
    }
    return negative ? -n : n;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto pos = s.find(sep, start);
        out.push_back(s.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos) {
            return out;
        }
        start = pos + 1;
    }
}

const json::value* path(const json::value& v, std::initializer_list<std::string_view> keys) {
    const json::value* cur = &v;
    for (auto k : keys) {
        const auto* o = cur->if_object();
        if (!o) {
            return nullptr;
        }
        cur = o->if_contains(k);
        if (!cur) {
            return nullptr;
        }
    }
    return cur;
}

} // namespace

std::string trimSpace(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n\v\f");
    if (b == std::string::npos) {
        return {};
    }
    const auto e = s.find_last_not_of(" \t\r\n\v\f");
    return s.substr(b, e - b + 1);
}

std::string toLowerAscii(std::string s) {
    for (auto& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

std::optional<std::string> readFileIfPossible(const std::string& p, std::size_t maxBytes) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        data.append(buf, static_cast<std::size_t>(n));
        if (maxBytes != 0 && data.size() > maxBytes) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return data;
}

std::optional<json::value> parseJsonIfValid(const std::string& text) {
    boost::system::error_code ec;
    auto v = json::parse(text, ec);
    if (ec) {
        return std::nullopt;
    }
    return v;
}

const std::vector<std::string>& knownExtensionIDs() {
    static const std::vector<std::string> ids{kStoreExtensionID};
    return ids;
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        throw Error("$HOME is not defined");
    }
    return home;
}

std::string InstalledChromeProfile::browserLabel() const {
    std::string name = BrowserName.empty() ? Browser : BrowserName;
    if (name.empty()) {
        return "(unknown)";
    }
    if (!BrowserInstance.empty()) {
        name += "/" + BrowserInstance;
    }
    return name;
}

json::object InstalledChromeProfile::toJson() const {
    json::object o;
    auto optional = [&](const char* key, const std::string& v) {
        if (!v.empty()) {
            o[key] = v;
        }
    };
    optional("browser", Browser);
    optional("browserName", BrowserName);
    optional("browserInstance", BrowserInstance);
    optional("target", Target);
    o["directory"] = Directory;
    optional("displayName", DisplayName);
    o["extensionId"] = ExtensionID;
    o["version"] = Version;
    o["source"] = Source;
    return o;
}

std::vector<BrowserProfileRoot> bitBrowserProfileRoots(const std::string& home) {
    // BitBrowser has no Linux build: its cache folder never exists here, so no rows.
    (void)home;
    return {};
}

std::vector<BrowserProfileRoot> supportedBrowserProfileRoots() {
    const std::string home = homeFolder();
    std::vector<BrowserProfileRoot> roots{
        {"chrome", "Google Chrome", "", (fs::path(home) / ".config/google-chrome").string()},
        {"chrome-beta", "Google Chrome Beta", "",
         (fs::path(home) / ".config/google-chrome-beta").string()},
        // Debian and its derivatives ship Chromium rather than Google Chrome.
        {"chromium", "Chromium", "", (fs::path(home) / ".config/chromium").string()},
    };
    auto bit = bitBrowserProfileRoots(home);
    roots.insert(roots.end(), bit.begin(), bit.end());
    return roots;
}

// The folders are read whatever the system's version: reading another program's files in the
// user's own home asks for no consent on Linux, so no version needs to be held back from it.
std::vector<std::string> chromeProfileDirs(const std::string& root) {
    std::vector<std::string> out;
    for (const auto& e : readDir(root)) {
        if (e.isDir && (e.name == "Default" || e.name.rfind("Profile ", 0) == 0)) {
            out.push_back((fs::path(root) / e.name).string());
        }
    }
    return out;
}

std::map<std::string, std::string> chromeProfileDisplayNames(const std::string& root) {
    std::map<std::string, std::string> names;
    const auto text = readFileIfPossible((fs::path(root) / "Local State").string());
    if (!text) {
        return names;
    }
    const auto v = parseJsonIfValid(*text);
    if (!v) {
        return names;
    }
    const auto* cache = path(*v, {"profile", "info_cache"});
    if (!cache || !cache->is_object()) {
        return names;
    }
    for (const auto& kv : cache->get_object()) {
        if (const auto* name = path(kv.value(), {"name"}); name && name->is_string()) {
            const std::string trimmed = trimSpace(std::string(name->get_string()));
            if (!trimmed.empty()) {
                names[std::string(kv.key())] = trimmed;
            }
        }
    }
    return names;
}

std::string browserProfileTarget(const std::string& browserID, const std::string& instance,
                                 const std::string& directory) {
    std::string out = browserID;
    if (!instance.empty()) {
        out += ":" + instance;
    }
    if (!directory.empty()) {
        out += ":" + directory;
    }
    return out;
}

std::string chromeProfileSortKey(const std::string& directory) {
    if (directory == "Default") {
        return "0";
    }
    if (directory.rfind("Profile ", 0) == 0) {
        const std::string rest = directory.substr(8);
        if (!rest.empty() && rest.size() <= 10 &&
            std::all_of(rest.begin(), rest.end(), ::isdigit)) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "1:%010lld", std::stoll(rest));
            return buf;
        }
    }
    return "2:" + directory;
}

int compareChromeVersions(const std::string& left, const std::string& right) {
    const auto l = split(left, '.');
    const auto r = split(right, '.');
    const std::size_t n = std::max(l.size(), r.size());
    for (std::size_t i = 0; i < n; ++i) {
        const long long a = i < l.size() ? leadingInteger(l[i]) : 0;
        const long long b = i < r.size() ? leadingInteger(r[i]) : 0;
        if (a != b) {
            return a > b ? 1 : -1;
        }
    }
    return 0;
}

ExtensionDetection readManifestVersion(const std::string& manifestPath,
                                       const std::string& extensionID) {
    const auto text = readFileIfPossible(manifestPath);
    if (!text) {
        return {};
    }
    const auto v = parseJsonIfValid(*text);
    if (!v) {
        return {};
    }
    const auto* version = path(*v, {"version"});
    if (!version || !version->is_string()) {
        return {};
    }
    const std::string trimmed = trimSpace(std::string(version->get_string()));
    if (trimmed.empty()) {
        return {};
    }
    return {extensionID, trimmed, manifestPath, true};
}

ExtensionDetection detectCRXExtensionInProfile(const std::string& profileDir,
                                               const std::string& extensionID) {
    ExtensionDetection best;
    const std::string base = (fs::path(profileDir) / "Extensions" / extensionID).string();
    std::vector<DirEntry> entries;
    try {
        entries = readDir(base);
    } catch (const Error&) {
        return best;
    }
    for (const auto& e : entries) {
        const auto found =
            readManifestVersion((fs::path(base) / e.name / "manifest.json").string(), extensionID);
        if (found.found &&
            (!best.found || compareChromeVersions(found.version, best.version) > 0)) {
            best = found;
        }
    }
    return best;
}

ExtensionDetection detectUnpackedExtensionInProfile(const std::string& profileDir,
                                                    const std::string& extensionID) {
    const std::string prefsPath = (fs::path(profileDir) / "Secure Preferences").string();
    const auto text = readFileIfPossible(prefsPath);
    if (!text) {
        return {};
    }
    const auto v = parseJsonIfValid(*text);
    if (!v) {
        return {};
    }
    const auto* entry = path(*v, {"extensions", "settings", extensionID});
    if (!entry || !entry->is_object()) {
        return {};
    }
    if (const auto* p = path(*entry, {"path"}); p && p->is_string()) {
        std::string extPath(p->get_string());
        if (!trimSpace(extPath).empty()) {
            if (extPath[0] != '/') {
                extPath = (fs::path(profileDir) / "Extensions" / extPath).string();
            }
            auto found =
                readManifestVersion((fs::path(extPath) / "manifest.json").string(), extensionID);
            if (found.found) {
                return found;
            }
        }
    }
    if (const auto* ver = path(*entry, {"manifest", "version"}); ver && ver->is_string()) {
        const std::string trimmed = trimSpace(std::string(ver->get_string()));
        if (!trimmed.empty()) {
            return {extensionID, trimmed, prefsPath, true};
        }
    }
    return {};
}

ExtensionDetection detectExtensionInProfile(const std::string& profileDir,
                                            const std::string& extensionID) {
    const auto packed = detectCRXExtensionInProfile(profileDir, extensionID);
    const auto unpacked = detectUnpackedExtensionInProfile(profileDir, extensionID);
    if (unpacked.found &&
        (!packed.found || compareChromeVersions(unpacked.version, packed.version) > 0)) {
        return unpacked;
    }
    return packed;
}

namespace {

ExtensionDetection detectAcross(const std::vector<BrowserProfileRoot>& roots,
                                const std::vector<std::string>& ids) {
    ExtensionDetection best;
    for (const auto& id : ids) {
        for (const auto& root : roots) {
            std::vector<std::string> dirs;
            try {
                dirs = chromeProfileDirs(root.Root);
            } catch (const Error&) {
                continue;
            }
            for (const auto& dir : dirs) {
                const auto found = detectExtensionInProfile(dir, id);
                if (found.found &&
                    (!best.found || compareChromeVersions(found.version, best.version) > 0)) {
                    best = found;
                }
            }
        }
    }
    return best;
}

std::vector<BrowserProfileRoot> rootsOrEmpty() {
    try {
        return supportedBrowserProfileRoots();
    } catch (const Error&) {
        return {};
    }
}

} // namespace

ExtensionDetection detectInstalledChromeExtensionByID(const std::string& extensionID) {
    return detectAcross(rootsOrEmpty(), {extensionID});
}

ExtensionDetection detectInstalledChromeExtension() {
    return detectAcross(rootsOrEmpty(), knownExtensionIDs());
}

ExtensionDetection detectInstalledChromeExtensionForBrowser(const std::string& browserSelector) {
    if (trimSpace(browserSelector).empty()) {
        return detectInstalledChromeExtension();
    }
    std::vector<InstalledChromeProfile> profiles;
    try {
        profiles = listInstalledChromeProfiles();
    } catch (const Error&) {
        return {};
    }
    ExtensionDetection best;
    for (const auto& p : profiles) {
        ConnectedProfileInfo info;
        info.Browser = p.Browser;
        info.BrowserName = p.BrowserName;
        info.BrowserInstance = p.BrowserInstance;
        info.Target = p.Target;
        if (!browserSelectorMatches(browserSelector, info)) {
            continue;
        }
        if (!best.found || compareChromeVersions(p.Version, best.version) > 0) {
            best = {p.ExtensionID, p.Version, p.Source, true};
        }
    }
    return best;
}

std::vector<InstalledChromeProfile> listInstalledChromeProfiles() {
    const auto roots = supportedBrowserProfileRoots();
    std::vector<InstalledChromeProfile> out;
    for (const auto& root : roots) {
        std::vector<std::string> dirs;
        try {
            dirs = chromeProfileDirs(root.Root);
        } catch (const Error& e) {
            if (e.code() == std::errc::no_such_file_or_directory ||
                e.code() == std::errc::permission_denied) {
                continue;
            }
            throw;
        }
        const auto names = chromeProfileDisplayNames(root.Root);
        for (const auto& dir : dirs) {
            ExtensionDetection best;
            for (const auto& id : knownExtensionIDs()) {
                const auto found = detectExtensionInProfile(dir, id);
                if (found.found &&
                    (!best.found || compareChromeVersions(found.version, best.version) > 0)) {
                    best = found;
                }
            }
            if (!best.found) {
                continue;
            }
            const std::string folder = fs::path(dir).filename().string();
            const auto name = names.find(folder);
            out.push_back(InstalledChromeProfile{
                root.BrowserID, root.BrowserName, root.BrowserInstance,
                browserProfileTarget(root.BrowserID, root.BrowserInstance, folder), folder,
                name == names.end() ? "" : name->second, best.extensionID, best.version,
                best.source});
        }
    }
    auto key = [](const InstalledChromeProfile& p) {
        return p.Browser + ":" + p.BrowserInstance + ":" + chromeProfileSortKey(p.Directory);
    };
    std::stable_sort(out.begin(), out.end(),
                     [&](const auto& a, const auto& b) { return key(a) < key(b); });
    return out;
}

} // namespace torvane::browser
