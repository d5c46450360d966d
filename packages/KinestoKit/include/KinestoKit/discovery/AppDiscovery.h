#pragma once
// Which apps of the desktop computer use can work on: the running apps with their names and
// identifiers, the catalogue behind list_apps (running apps first, then recently used ones),
// and the resolution of a caller's app text into one running app, launched in the background
// when it does not run yet.
//
// An app's identifier is its desktop-entry id (the .desktop file's name without the suffix;
// a Flatpak app's reverse-domain id); its name is the entry's Name in the user's language.
// Recent use comes from the desktop's recently-used list. Apps on the safety list (password
// managers) are never resolved or launched, but are listed like any other.

#include "KinestoKit/snapshot/ElementRecord.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "platform/clock/Clock.h"
#include "platform/desktopapps/DesktopApps.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinesto {

// What app discovery reads and acts through.
struct AppDiscoveryServices {
    torvane::platform::desktopapps::DesktopApps* apps = nullptr;
    // Pauses between checks for a launched app.
    torvane::platform::Clock* clock = &torvane::platform::SystemClock::shared();
    // The wall-clock time, in seconds since the Unix epoch.
    std::function<double()> now;
    // Hands the front back to `previous` when `launched` takes it uninvited: the launch
    // focus guard. None does nothing.
    std::function<void(ax::ProcessID launched, ax::ProcessID previous)> protectFocus;
};

// One entry of the list_apps answer.
struct ListedAppDescriptor {
    std::string name;
    std::string bundleIdentifier;
    bool isRunning = false;
    bool isFrontmost = false;
    // Seconds since the Unix epoch.
    std::optional<double> lastUsed;
    std::optional<std::int64_t> uses;

    // "Name — id [frontmost, running, last-used=YYYY-MM-DD, uses=N]", the date in local time.
    std::string renderedLine() const;
    friend bool operator==(const ListedAppDescriptor&, const ListedAppDescriptor&) = default;
};

// One recently used installed app.
struct RecentAppRecord {
    std::string name;
    std::string bundleIdentifier;
    std::optional<double> lastUsed;
    std::optional<std::int64_t> uses;
    friend bool operator==(const RecentAppRecord&, const RecentAppRecord&) = default;
};

namespace AppDiscovery {

inline constexpr int recentUsageDays = 13;
inline constexpr std::size_t maxRecentNonRunningApps = 10;
inline constexpr std::string_view fixtureListBundleIdentifier = "dev.kinesto.fixture";

// ---- Running apps.

// The desktop entry a process runs: the one it was launched from, the one of the application
// id it announces, the one whose StartupWMClass or id is a class of its windows, else the one
// whose command runs the same program; none when no entry fits.
std::optional<torvane::platform::xdg::DesktopEntry>
desktopEntryFor(const torvane::platform::desktopapps::RunningProcess& process,
                const std::vector<torvane::platform::xdg::DesktopEntry>& entries);
// The entry's Name in the user's language, else untranslated; absent for no entry.
std::optional<std::string>
bundleDisplayName(const std::optional<torvane::platform::xdg::DesktopEntry>& entry);
// The first of: the entry's name, the name the app gives itself on the accessibility bus,
// the program's file name, the command's first word, "pid-" and the process id.
std::string appName(const torvane::platform::desktopapps::RunningProcess& process,
                    const std::optional<torvane::platform::xdg::DesktopEntry>& entry);
RunningAppDescriptor describe(const torvane::platform::desktopapps::RunningProcess& process,
                              const std::vector<torvane::platform::xdg::DesktopEntry>& entries);
// The active app first, then by name (localised, ignoring letter case); equal names keep the
// process order.
std::vector<RunningAppDescriptor> runningApps(const AppDiscoveryServices& services);
void sortRunningApps(std::vector<RunningAppDescriptor>& apps);

// ---- Listing.

bool isUserFacingListApp(const RunningAppDescriptor& app);
// The identifier the app is listed under: its own, else the fixture's for the fixture app;
// none means it is never listed.
std::optional<std::string> listedBundleIdentifier(const RunningAppDescriptor& app);
// The listed identifier in lower case, by which entries are matched.
std::string listingKey(std::string_view bundleIdentifier);
std::vector<RunningAppDescriptor>
userFacingRunningApps(const std::vector<RunningAppDescriptor>& runningApps);
// The start of the local day 13 days before the reference time's day.
double recentUsageCutoff(double referenceTime);
// The installed apps used at or after the cut-off, one per listing key, by identifier.
std::vector<RecentAppRecord>
recentApps(double cutoff, const std::vector<torvane::platform::xdg::RecentApplicationUse>& uses,
           const std::vector<torvane::platform::xdg::DesktopEntry>& entries);
bool compareListedApps(const ListedAppDescriptor& a, const ListedAppDescriptor& b);
std::vector<ListedAppDescriptor> listCatalog(const AppDiscoveryServices& services);
std::vector<ListedAppDescriptor> listCatalog(const std::vector<RunningAppDescriptor>& runningApps,
                                             std::optional<ax::ProcessID> frontmostPID,
                                             const std::vector<RecentAppRecord>& recent);
// The list_apps text: one rendered line per entry, joined with line feeds.
std::string listAppsText(const AppDiscoveryServices& services);
// The text without a trailing ".desktop".
std::string stripAppSuffix(std::string_view text);

// ---- Resolution.

struct ResolutionCandidate {
    std::string name;
    std::optional<std::string> executableName;
    bool isRegularApp = false;
};

// The caller's text names an identifier when it holds a dot, else an app name.
bool isBundleIdentifierQuery(std::string_view query);
std::optional<std::string> blockedBundleIdentifier(std::string_view query);
std::optional<RunningAppDescriptor>
resolvedRunningApp(const std::vector<RunningAppDescriptor>& runningApps, std::string_view query);
std::optional<std::size_t> bestResolutionIndex(const std::vector<ResolutionCandidate>& candidates,
                                               std::string_view query);
bool isHelperEntry(const torvane::platform::xdg::DesktopEntry& entry);
// The installed app of that name, ignoring letter case (entries that need a terminal are not
// apps here): an entry whose name is the name first, then one whose id or program is; within
// each, an app's main entry before its helper entries (hidden from menus, in a settings
// category, or with settings or preferences in the id), then the first in search order.
std::optional<torvane::platform::xdg::DesktopEntry>
applicationURL(std::string_view name,
               const std::vector<torvane::platform::xdg::DesktopEntry>& entries);
// The installed app with that identifier, exactly, else ignoring letter case.
std::optional<torvane::platform::xdg::DesktopEntry>
applicationForBundleIdentifier(std::string_view identifier,
                               const std::vector<torvane::platform::xdg::DesktopEntry>& entries);
// Starts the app in the background, guarded by the launch focus guard; throws the launch's
// failure.
void openApplication(const torvane::platform::xdg::DesktopEntry& entry,
                     const AppDiscoveryServices& services);
// Finding nothing to launch is no failure.
void launchIfPossible(std::string_view query, const AppDiscoveryServices& services);
// Waits until the process shows a window (then 0.3 s more) or the time-out passed.
void waitForFirstWindow(ax::ProcessID pid, double timeout, const AppDiscoveryServices& services);
// Throws ComputerUseError (permissionDenied, appNotFound) or the launch's failure.
RunningAppDescriptor resolve(std::string_view query, const AppDiscoveryServices& services);

} // namespace AppDiscovery

// The apps computer use refuses to touch: password managers.
namespace AppSafetyPolicy {

// In lower case.
const std::vector<std::string>& blockedBundleIdentifiers();
bool isBlocked(const std::optional<std::string_view>& bundleIdentifier);
ComputerUseError permissionDenied(std::string_view bundleIdentifier);

} // namespace AppSafetyPolicy

} // namespace kinesto
