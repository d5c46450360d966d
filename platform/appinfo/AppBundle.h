#pragma once
// The app's bundle as Linux has it: a resources folder shipped beside the executable
// (<prefix>/share/torvane for <prefix>/bin/Torvane, the same in a build tree and an installed
// tree) and, in it, the app-info record "AppInfo.json" that holds the keys a bundle's
// information list would: "TorvaneEnvironment", "TorvaneDataDirectory",
// "TorvaneKeychainService", "CFBundleVersion", "CFBundleShortVersionString" and the update feed.

#include <QJsonObject>
#include <QString>
#include <optional>

namespace torvane::platform {

class AppBundle {
public:
    // The file name of the app-info record inside the resources folder.
    static constexpr const char* infoFileName = "AppInfo.json";
    // The app-info key of the software-update feed.
    static constexpr const char* updateFeedKey = "UpdateFeedURL";

    // A bundle without a resources folder and without information.
    AppBundle() = default;
    AppBundle(std::optional<QString> resourcesPath, QJsonObject info);

    // Reads the bundle whose resources folder is `resourcesPath`. A folder that does not exist
    // gives a bundle without resources; a missing or unreadable record gives empty information.
    static AppBundle fromResources(const QString& resourcesPath);

    // The running app's bundle, found from the executable's own location.
    static AppBundle main();

    // The resources folder a program at `executablePath` reads: "../share/torvane" from its folder.
    static QString resourcesPathFor(const QString& executablePath);

    const std::optional<QString>& resourcesPath() const { return resourcesPath_; }
    const QJsonObject& info() const { return info_; }

    // The information value of `key` when it is a string (possibly empty); else none.
    std::optional<QString> infoValueString(const QString& key) const;

private:
    std::optional<QString> resourcesPath_;
    QJsonObject info_;
};

} // namespace torvane::platform
