#pragma once

#include "cmd/torvane-browser/BackendClient.h"

#include <ostream>

// Registering the program with the browsers: the host manifest in a browser's
// "NativeMessagingHosts" folder, the stable link the manifest names, the request that the
// browser install the extension, opening its store page, and the extension status reports.
namespace torvane::browser {

inline constexpr const char* kHostName = "com.torvane.browser";
inline constexpr const char* kManifestFileName = "com.torvane.browser.json";
inline constexpr const char* kExpectedExtensionVersion = "0.1.76";

// Addresses of the browser vendor's web store; read from the environment
// (TORVANE_BROWSER_STORE_URL, TORVANE_BROWSER_UPDATE_URL) with the store's addresses as
// defaults.
struct StoreSettings {
    std::string storePageURL;
    std::string updateURL;
    static StoreSettings fromEnvironment();
};

struct BrowserRoot {
    std::string browserID;
    std::string browserName;
    std::string instance;
    std::string root;
};

struct BrowserExtensionStatus {
    bool installed = false;
    bool connected = false;
    std::string version;
    std::string expectedVersion = kExpectedExtensionVersion;
    std::string installCommand = "torvane-browser setup";
    std::string upgradeCommand = "torvane-browser setup";

    bool outdated() const;
    std::string summary() const;
};

BrowserRoot browserRootForInstallSelector(const std::string& selector);
std::string resolveNativeHostTarget(const std::string& path);
std::string stableNativeHostLinkPath();
void makeStableLink(const std::string& target, const std::string& link);
json::object nativeManifest(const std::string& extensionID, const std::string& programPath);
std::string defaultNativeHostManifestPathForBrowser(const std::string& selector);
std::string installNativeManifestForBrowser(const std::string& extensionID,
                                            const std::string& target, const std::string& output,
                                            const std::string& selector);
// The external-extension file; empty when there is nothing the browser would read (Linux
// browsers read such requests only from system folders, so without an explicit output path
// nothing is written).
std::string installChromeExternalExtensionForBrowser(const std::string& extensionID,
                                                     const std::string& output,
                                                     const std::string& selector);

struct SetupResult {
    std::vector<std::string> manifestPaths;
    std::string externalPath;
    std::string storePage;
};
// The browsers "setup" registers without a selector: every Chromium browser (Google Chrome,
// its beta, Chromium) whose configuration folder exists, or Google Chrome when none does.
std::vector<BrowserRoot> installedSetupBrowsers();
// Registers the browser the selector names, or without one every installed browser.
SetupResult setupChrome(const std::string& extensionID, const std::string& target,
                        const std::string& externalOutput, const std::string& selector);

BrowserExtensionStatus detectBrowserExtensionForBrowser(const std::string& socketDir,
                                                        Duration timeout,
                                                        const std::string& selector);
bool shouldOpenStoreSetup(const BrowserExtensionStatus& status, bool noOpen);
// Starts the desktop's opener on the store page without waiting for it.
void openChromeWebStorePage(const std::string& address);

void renderStartupStatus(std::ostream& out, const BrowserExtensionStatus& status);
void renderStoreSetupResult(std::ostream& out, const SetupResult& result, bool opened,
                            const std::string& openError, const BrowserExtensionStatus& status);

// The program's own path, for the stable link.
extern std::string executablePath;

} // namespace torvane::browser
