#include "cmd/torvane-browser/Setup.h"

#include "cmd/torvane-browser/BrowserProfiles.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace torvane::browser {

namespace fs = std::filesystem;
using wire::Error;

std::string executablePath;

namespace {

std::error_code lastError() {
    return std::error_code(errno, std::generic_category());
}

void makeFolders(const std::string& dir) {
    fs::path partial;
    for (const auto& part : fs::path(dir).lexically_normal()) {
        partial /= part;
        if (part == "/" || partial.empty()) {
            continue;
        }
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            throw wire::systemError("mkdir " + partial.string(), lastError());
        }
    }
}

void writeFile(const std::string& path, const std::string& content, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        throw wire::systemError("open " + path, lastError());
    }
    std::size_t off = 0;
    while (off < content.size()) {
        const ssize_t n = ::write(fd, content.data() + off, content.size() - off);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const auto ec = lastError();
            ::close(fd);
            throw wire::systemError("write " + path, ec);
        }
        off += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::string dataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') {
        return xdg;
    }
    return homeFolder() + "/.local/share";
}

} // namespace

StoreSettings StoreSettings::fromEnvironment() {
    StoreSettings s;
    const char* store = std::getenv("TORVANE_BROWSER_STORE_URL");
    const char* update = std::getenv("TORVANE_BROWSER_UPDATE_URL");
    s.storePageURL =
        store && *store ? store
                        : std::string("https://chromewebstore.google.com/detail/torvane-browser/") +
                              kStoreExtensionID;
    s.updateURL = update && *update ? update : "https://clients2.google.com/service/update2/crx";
    return s;
}

bool BrowserExtensionStatus::outdated() const {
    return installed && !version.empty() && compareChromeVersions(version, expectedVersion) < 0;
}

std::string BrowserExtensionStatus::summary() const {
    if (installed && connected && !version.empty() && !outdated()) {
        return "Ready, installed and connected at v" + version + ".";
    }
    if (outdated()) {
        return "Installed v" + version + ", but CLI expects v" + expectedVersion + ". Run `" +
               upgradeCommand + "` to upgrade.";
    }
    if (!installed) {
        return "Not installed yet. Run `" + installCommand + "`.";
    }
    if (version.empty()) {
        return "Installed, but not connected yet. Open Chrome and run `torvane-browser info`.";
    }
    return "Installed v" + version + " and version matches CLI v" + expectedVersion +
           ". Open Chrome and run `torvane-browser info` to verify the connection.";
}

BrowserRoot browserRootForInstallSelector(const std::string& selectorText) {
    std::string selector = trimSpace(selectorText);
    if (selector.empty()) {
        selector = "chrome";
    }
    std::vector<BrowserRoot> matches;
    for (const auto& r : supportedBrowserProfileRoots()) {
        ConnectedProfileInfo p;
        p.Browser = r.BrowserID;
        p.BrowserName = r.BrowserName;
        p.BrowserInstance = r.BrowserInstance;
        p.Target = browserProfileTarget(r.BrowserID, r.BrowserInstance, "");
        if (browserSelectorMatches(selector, p)) {
            matches.push_back({r.BrowserID, r.BrowserName, r.BrowserInstance, r.Root});
        }
    }
    if (matches.empty()) {
        throw Error("unknown browser selector " + wire::quote(selectorText));
    }
    if (matches.size() > 1) {
        std::string list;
        for (const auto& m : matches) {
            list += (list.empty() ? "" : ", ") + m.browserID +
                    (m.instance.empty() ? "" : ":" + m.instance);
        }
        throw Error("browser selector " + wire::quote(selectorText) +
                    " is ambiguous; use one of: " + list);
    }
    return matches[0];
}

std::string resolveNativeHostTarget(const std::string& path) {
    std::string target = path;
    if (target.empty()) {
        target = executablePath;
        if (target.empty()) {
            throw Error("cannot find executable path");
        }
    }
    std::error_code ec;
    const std::string abs = fs::absolute(target, ec).lexically_normal().string();
    struct stat st {};
    if (::stat(abs.c_str(), &st) != 0) {
        throw wire::systemError("stat " + abs, lastError());
    }
    if (S_ISDIR(st.st_mode)) {
        throw Error("native host binary target is a directory: " + abs);
    }
    if ((st.st_mode & 0111) == 0) {
        throw Error("native host binary target is not executable: " + abs);
    }
    return abs;
}

std::string stableNativeHostLinkPath() {
    return dataHome() + "/TorvaneBrowser/native-host/torvane-browser";
}

void makeStableLink(const std::string& target, const std::string& link) {
    makeFolders(fs::path(link).parent_path().string());
    if (::unlink(link.c_str()) != 0 && errno != ENOENT) {
        throw wire::systemError("remove " + link, lastError());
    }
    int rc;
    do {
        rc = ::symlink(target.c_str(), link.c_str());
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        throw wire::systemError("symlink " + target + " " + link, lastError());
    }
}

json::object nativeManifest(const std::string& extensionID, const std::string& programPath) {
    std::string id = trimSpace(extensionID);
    if (id.empty()) {
        id = kStoreExtensionID;
    }
    std::string path;
    if (programPath.empty()) {
        path = stableNativeHostLinkPath();
    } else {
        std::error_code ec;
        path = fs::absolute(programPath, ec).lexically_normal().string();
    }
    return json::object{{"allowed_origins", json::array{"chrome-extension://" + id + "/"}},
                        {"description", "Torvane Browser Chrome native messaging host"},
                        {"name", kHostName},
                        {"path", path},
                        {"type", "stdio"}};
}

std::string defaultNativeHostManifestPathForBrowser(const std::string& selector) {
    homeFolder();
    const auto root = browserRootForInstallSelector(selector);
    return root.root + "/NativeMessagingHosts/" + kManifestFileName;
}

std::string installNativeManifestForBrowser(const std::string& extensionID,
                                            const std::string& target, const std::string& output,
                                            const std::string& selector) {
    const std::string resolved = resolveNativeHostTarget(target);
    const std::string link = stableNativeHostLinkPath();
    makeStableLink(resolved, link);
    const auto manifest = nativeManifest(extensionID, link);
    const std::string path =
        output.empty() ? defaultNativeHostManifestPathForBrowser(selector) : output;
    makeFolders(fs::path(path).parent_path().string());
    writeFile(path, wire::indentedJson(manifest), 0600);
    ::chmod(path.c_str(), 0600);
    return path;
}

std::string installChromeExternalExtensionForBrowser(const std::string& extensionID,
                                                     const std::string& output,
                                                     const std::string& selector) {
    std::string id = trimSpace(extensionID);
    std::string path = output;
    if (path.empty()) {
        if (id.empty()) {
            id = kStoreExtensionID;
        }
        const auto root = browserRootForInstallSelector(selector);
        if (root.browserID == "bitbrowser") {
            throw Error(
                "BitBrowser external extension setup is not supported; install the extension "
                "in BitBrowser and use install-manifest --browser bitbrowser");
        }
        // Chrome on Linux reads external extension requests only from system-wide folders,
        // never from the user's profile root, so there is no file to write here.
        return {};
    }
    try {
        makeFolders(fs::path(path).parent_path().string());
    } catch (const Error& e) {
        throw Error("failed to create Chrome external extension directory " +
                        wire::quote(fs::path(path).parent_path().string()) + ": " + e.what(),
                    e.kind(), e.code());
    }
    try {
        writeFile(path,
                  wire::indentedJson(json::object{
                      {"external_update_url", StoreSettings::fromEnvironment().updateURL}}),
                  0644);
        ::chmod(path.c_str(), 0644);
    } catch (const Error& e) {
        throw Error("failed to write Chrome external extension manifest " + wire::quote(path) +
                        ": " + e.what(),
                    e.kind(), e.code());
    }
    return path;
}

std::vector<BrowserRoot> installedSetupBrowsers() {
    std::vector<BrowserRoot> installed;
    for (const auto& r : supportedBrowserProfileRoots()) {
        struct stat st {};
        if (r.BrowserID != "bitbrowser" && ::stat(r.Root.c_str(), &st) == 0 &&
            S_ISDIR(st.st_mode)) {
            installed.push_back({r.BrowserID, r.BrowserName, r.BrowserInstance, r.Root});
        }
    }
    if (installed.empty()) {
        installed.push_back(browserRootForInstallSelector("chrome"));
    }
    return installed;
}

SetupResult setupChrome(const std::string& extensionID, const std::string& target,
                        const std::string& externalOutput, const std::string& selector) {
    try {
        const auto root = browserRootForInstallSelector(selector);
        if (root.browserID == "bitbrowser") {
            throw Error(
                "BitBrowser does not support Chrome External Extensions setup; install the "
                "extension in BitBrowser, then run `torvane-browser install-manifest --browser " +
                (root.instance.empty() ? std::string("bitbrowser") : root.instance) + "`");
        }
    } catch (const Error& e) {
        if (std::string(e.what()).rfind("BitBrowser", 0) == 0) {
            throw;
        }
    }
    SetupResult r;
    if (trimSpace(selector).empty()) {
        for (const auto& browser : installedSetupBrowsers()) {
            r.manifestPaths.push_back(
                installNativeManifestForBrowser(extensionID, target, "", browser.browserID));
        }
    } else {
        r.manifestPaths.push_back(
            installNativeManifestForBrowser(extensionID, target, "", selector));
    }
    r.externalPath =
        installChromeExternalExtensionForBrowser(extensionID, externalOutput, selector);
    r.storePage = StoreSettings::fromEnvironment().storePageURL;
    return r;
}

BrowserExtensionStatus detectBrowserExtensionForBrowser(const std::string& socketDir,
                                                        Duration timeout,
                                                        const std::string& selector) {
    BrowserExtensionStatus s;
    const std::string sel = trimSpace(selector);
    if (!sel.empty()) {
        s.installCommand = s.upgradeCommand = "torvane-browser setup --browser " + sel;
    }
    try {
        const auto reply = invokeWithProfile("", socketDir, selector, "", "getInfo", {}, timeout);
        if (const auto* result = reply.if_contains("result"); result && result->is_object()) {
            s.installed = s.connected = true;
            s.version = wire::textMember(*result, "version");
            return s;
        }
    } catch (const Error&) {
    }
    const auto found = detectInstalledChromeExtensionForBrowser(selector);
    if (found.found) {
        s.installed = true;
        s.version = found.version;
    }
    return s;
}

bool shouldOpenStoreSetup(const BrowserExtensionStatus& status, bool noOpen) {
    if (noOpen) {
        return false;
    }
    return !status.installed || status.outdated();
}

void openChromeWebStorePage(const std::string& address) {
    std::vector<std::string> args{"xdg-open", address};
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        throw wire::systemError("exec: \"xdg-open\"", std::error_code(rc, std::generic_category()));
    }
}

void renderStartupStatus(std::ostream& out, const BrowserExtensionStatus& s) {
    out << "Torvane Browser\n";
    out << "📦 CLI version: " << kExpectedExtensionVersion << "\n";
    out << "🧩 Browser extension: " << s.summary() << "\n\n";
    out << "Next steps:\n";
    if (s.outdated()) {
        out << "  1. Upgrade the browser extension: " << s.upgradeCommand << "\n";
        out << "  2. Restart Chrome if it asks you to reload the extension.\n";
        out << "  3. Verify the connection: torvane-browser info\n";
    } else if (s.installed && s.connected) {
        out << "  1. You are ready. Try: torvane-browser user-tabs\n";
    } else if (s.installed) {
        out << "  1. Open Chrome and make sure the Torvane Browser extension is enabled.\n";
        out << "  2. Verify the connection: torvane-browser info\n";
    } else {
        out << "  1. Install the browser extension: " << s.installCommand << "\n";
        out << "  2. Restart Chrome if it asks you to enable the extension.\n";
        out << "  3. Verify the connection: torvane-browser info\n";
    }
}

void renderStoreSetupResult(std::ostream& out, const SetupResult& r, bool opened,
                            const std::string& openError, const BrowserExtensionStatus& s) {
    out << "✅ Torvane Browser setup\n";
    out << "1. ✅ Registered native host\n";
    for (const auto& path : r.manifestPaths) {
        out << "   " << path << "\n";
    }
    // Ticked only when the install file was written.
    out << (r.externalPath.empty() ? "2. Request Chrome extension install"
                                   : "2. ✅ Requested Chrome extension install")
        << "\n   Extension id: " << kStoreExtensionID << "\n";
    if (r.externalPath.empty()) {
        out << "   Chrome install file: not written; Chrome on Linux reads install requests only "
               "from "
               "system folders, so install the extension from the Chrome Web Store page\n";
    } else {
        out << "   Chrome install file: " << r.externalPath << "\n";
    }
    if (opened) {
        out << "3. ✅ Opened Chrome Web Store\n   " << r.storePage << "\n";
    } else if (!openError.empty()) {
        out << "3. \u26A0\uFE0F Chrome Web Store page was not opened\n   " << r.storePage
            << "\n   Error: " << openError << "\n";
    } else {
        out << "3. Open Chrome Web Store\n   " << r.storePage << "\n";
    }
    out << "4. 🧩 Browser extension\n   "
        << (s.installed ? s.summary()
                        : "Not installed yet. Install or enable it from the Chrome Web Store page.")
        << "\n\n";
    if (s.installed && s.connected && !s.version.empty() && !s.outdated()) {
        out << "All set. Browser extension is installed, connected, and on the expected version.\n";
    } else if (s.outdated()) {
        out << "Next: upgrade the browser extension with `" << s.upgradeCommand
            << "`, then run `torvane-browser info`.\n";
    } else if (opened) {
        out << "Next: the Chrome Web Store page is open; install or enable the extension, then run "
               "`torvane-browser info`.\n";
    } else if (!openError.empty()) {
        out << "Next: open the Chrome Web Store page manually, install or enable the extension, "
               "then "
               "run `torvane-browser info`.\n";
    } else {
        out << "Next: restart Chrome if needed, approve or enable the extension if Chrome asks, "
               "then "
               "run `torvane-browser info`.\n";
    }
}

} // namespace torvane::browser
