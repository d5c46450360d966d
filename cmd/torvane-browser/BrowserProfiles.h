#pragma once

#include <boost/json.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::browser {

// One browser installation whose profiles live in one folder.
struct BrowserProfileRoot {
    std::string BrowserID;
    std::string BrowserName;
    std::string BrowserInstance;
    std::string Root;
};

// A profile in which the extension was found.
struct InstalledChromeProfile {
    std::string Browser;
    std::string BrowserName;
    std::string BrowserInstance;
    std::string Target;
    std::string Directory;
    std::string DisplayName;
    std::string ExtensionID;
    std::string Version;
    std::string Source;

    std::string browserLabel() const;
    // The record in its JSON form, fields in order, empty optional fields left out.
    boost::json::object toJson() const;
};

struct ExtensionDetection {
    std::string extensionID;
    std::string version;
    std::string source;
    bool found = false;
};

// The store id of the extension.
inline constexpr const char* kStoreExtensionID = "pkjlhnfcbgoaedmipkjlhnfcbgoaedmi";
const std::vector<std::string>& knownExtensionIDs();

// The user's home folder ($HOME); throws when it is unknown.
std::string homeFolder();

std::vector<BrowserProfileRoot> supportedBrowserProfileRoots();
std::vector<BrowserProfileRoot> bitBrowserProfileRoots(const std::string& home);
// Profile folders ("Default", "Profile N") of a root, by name. Throws wire::Error carrying the
// system error code when the root cannot be listed.
std::vector<std::string> chromeProfileDirs(const std::string& root);
std::map<std::string, std::string> chromeProfileDisplayNames(const std::string& root);
std::string browserProfileTarget(const std::string& browserID, const std::string& instance,
                                 const std::string& directory);
std::string chromeProfileSortKey(const std::string& directory);

ExtensionDetection readManifestVersion(const std::string& manifestPath,
                                       const std::string& extensionID);
ExtensionDetection detectCRXExtensionInProfile(const std::string& profileDir,
                                               const std::string& extensionID);
ExtensionDetection detectUnpackedExtensionInProfile(const std::string& profileDir,
                                                    const std::string& extensionID);
ExtensionDetection detectExtensionInProfile(const std::string& profileDir,
                                            const std::string& extensionID);
ExtensionDetection detectInstalledChromeExtensionByID(const std::string& extensionID);
ExtensionDetection detectInstalledChromeExtension();
ExtensionDetection detectInstalledChromeExtensionForBrowser(const std::string& browserSelector);

std::vector<InstalledChromeProfile> listInstalledChromeProfiles();

int compareChromeVersions(const std::string& left, const std::string& right);

// Reads a whole file; nullopt when it cannot be read.
std::optional<std::string> readFileIfPossible(const std::string& path, std::size_t maxBytes = 0);
// Parses JSON text; nullopt when it is not valid.
std::optional<boost::json::value> parseJsonIfValid(const std::string& text);

std::string trimSpace(const std::string& text);
std::string toLowerAscii(std::string text);

} // namespace torvane::browser
