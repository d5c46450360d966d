#include "KinestoKit/discovery/AppDiscovery.h"

#include "KinestoKit/program/FixtureBridge.h"
#include "platform/apps/SensitiveApps.h"

#include <QCollator>
#include <QDateTime>
#include <QString>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>

namespace kinesto {

namespace desktopapps = torvane::platform::desktopapps;
namespace xdg = torvane::platform::xdg;
namespace fs = std::filesystem;

namespace {

QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Equal without regard to letter case (Unicode case folding, not localised).
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return q(a).compare(q(b), Qt::CaseInsensitive) == 0;
}

int localizedCaseInsensitiveCompare(const std::string& a, const std::string& b) {
    thread_local QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(q(a), q(b));
}

std::string fileName(const std::string& path) {
    return fs::path(path).filename().string();
}

// The program an entry's command runs, without its folder.
std::optional<std::string> entryProgramName(const xdg::DesktopEntry& entry) {
    auto program = entry.program();
    return program ? std::optional(fileName(*program)) : std::nullopt;
}

QDate localDate(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(std::int64_t(seconds * 1000.0)).date();
}

double wallClockNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

} // namespace

namespace AppDiscovery {

std::optional<xdg::DesktopEntry> desktopEntryFor(const desktopapps::RunningProcess& process,
                                                 const std::vector<xdg::DesktopEntry>& entries) {
    auto find = [&](auto&& matches) -> std::optional<xdg::DesktopEntry> {
        auto it = std::find_if(entries.begin(), entries.end(), matches);
        return it == entries.end() ? std::nullopt : std::optional(*it);
    };
    if (process.launchedDesktopFile) {
        if (auto e = find([&](const xdg::DesktopEntry& e) {
                return e.location == fs::path(*process.launchedDesktopFile);
            })) {
            return e;
        }
    }
    if (process.applicationID) {
        if (auto e = find([&](const xdg::DesktopEntry& e) {
                return sameIgnoringCase(e.id, *process.applicationID);
            })) {
            return e;
        }
    }
    for (auto& cls : process.windowClasses) {
        if (auto e = find([&](const xdg::DesktopEntry& e) {
                return e.startupWMClass && *e.startupWMClass == cls;
            })) {
            return e;
        }
    }
    for (auto& cls : process.windowClasses) {
        if (auto e =
                find([&](const xdg::DesktopEntry& e) { return sameIgnoringCase(e.id, cls); })) {
            return e;
        }
    }
    std::vector<std::string> programs;
    if (process.executablePath) {
        programs.push_back(fileName(*process.executablePath));
    }
    if (process.commandName) {
        programs.push_back(fileName(*process.commandName));
    }
    // An app's settings and helper entries often run its own program (with an option): its
    // main entry names it.
    for (auto& program : programs) {
        for (bool helper : {false, true}) {
            if (auto e = find([&](const xdg::DesktopEntry& e) {
                    return !e.terminal && isHelperEntry(e) == helper &&
                           entryProgramName(e) == program;
                })) {
                return e;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> bundleDisplayName(const std::optional<xdg::DesktopEntry>& entry) {
    if (!entry) {
        return std::nullopt;
    }
    return entry->name ? entry->name : entry->untranslatedName;
}

std::string appName(const desktopapps::RunningProcess& process,
                    const std::optional<xdg::DesktopEntry>& entry) {
    if (auto name = bundleDisplayName(entry)) {
        return *name;
    }
    if (process.accessibleName) {
        return *process.accessibleName;
    }
    if (process.executablePath) {
        return fileName(*process.executablePath);
    }
    if (process.commandName && !fileName(*process.commandName).empty()) {
        return fileName(*process.commandName);
    }
    return "pid-" + std::to_string(process.pid);
}

RunningAppDescriptor describe(const desktopapps::RunningProcess& process,
                              const std::vector<xdg::DesktopEntry>& entries) {
    auto entry = desktopEntryFor(process, entries);
    RunningAppDescriptor app;
    app.name = appName(process, entry);
    if (entry) {
        app.bundleIdentifier = entry->id;
    } else if (process.applicationID && !process.applicationID->empty()) {
        app.bundleIdentifier = process.applicationID; // a Flatpak app without its entry here
    }
    app.pid = process.pid;
    app.runningApplication.launchDate = process.launchDate;
    app.runningApplication.executableURL = process.executablePath;
    if (process.executablePath) {
        app.runningApplication.bundleURL = fs::path(*process.executablePath).parent_path().string();
    }
    app.runningApplication.isRegular = process.hasNormalWindow;
    app.runningApplication.isActive = process.isActive;
    return app;
}

void sortRunningApps(std::vector<RunningAppDescriptor>& apps) {
    std::stable_sort(apps.begin(), apps.end(),
                     [](const RunningAppDescriptor& a, const RunningAppDescriptor& b) {
                         if (a.runningApplication.isActive != b.runningApplication.isActive) {
                             return a.runningApplication.isActive;
                         }
                         return localizedCaseInsensitiveCompare(a.name, b.name) < 0;
                     });
}

std::vector<RunningAppDescriptor> runningApps(const AppDiscoveryServices& services) {
    std::vector<RunningAppDescriptor> out;
    if (!services.apps) {
        return out;
    }
    auto entries = services.apps->installedApplications();
    for (auto& process : services.apps->runningProcesses()) {
        if (services.apps->isRunning(process.pid)) {
            out.push_back(describe(process, entries));
        }
    }
    sortRunningApps(out);
    return out;
}

bool isUserFacingListApp(const RunningAppDescriptor& app) {
    return app.name == FixtureBridge::appName || app.runningApplication.isRegular;
}

std::optional<std::string> listedBundleIdentifier(const RunningAppDescriptor& app) {
    if (app.bundleIdentifier && !app.bundleIdentifier->empty()) {
        return app.bundleIdentifier;
    }
    if (app.name == FixtureBridge::appName) {
        return std::string(fixtureListBundleIdentifier);
    }
    return std::nullopt;
}

std::string listingKey(std::string_view bundleIdentifier) {
    return q(bundleIdentifier).toLower().toStdString();
}

std::vector<RunningAppDescriptor>
userFacingRunningApps(const std::vector<RunningAppDescriptor>& runningApps) {
    std::vector<RunningAppDescriptor> out;
    std::vector<std::string> keys;
    for (auto& app : runningApps) {
        if (!isUserFacingListApp(app)) {
            continue;
        }
        auto listed = listedBundleIdentifier(app);
        if (!listed) {
            continue;
        }
        auto key = listingKey(*listed);
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
            continue;
        }
        keys.push_back(key);
        out.push_back(app);
    }
    return out;
}

double recentUsageCutoff(double referenceTime) {
    auto day = localDate(referenceTime);
    auto back = day.addDays(-recentUsageDays);
    auto start = (back.isValid() ? back : day).startOfDay();
    return double(start.toMSecsSinceEpoch()) / 1000.0;
}

std::vector<RecentAppRecord> recentApps(double cutoff,
                                        const std::vector<xdg::RecentApplicationUse>& uses,
                                        const std::vector<xdg::DesktopEntry>& entries) {
    std::map<std::string, RecentAppRecord> byKey;
    for (auto& use : uses) {
        // The entry of the application that registered the use: by id, by program, by name.
        const xdg::DesktopEntry* entry = nullptr;
        auto program = xdg::recentProgramName(use.exec);
        for (auto* matches :
             {+[](const xdg::DesktopEntry&e, const xdg::RecentApplicationUse&u,
                  const std::string&) { return sameIgnoringCase(e.id, u.name); },
              +[](const xdg::DesktopEntry&e, const xdg::RecentApplicationUse&,
                  const std::string&p) { return !p.empty() && entryProgramName(e) == p; },
              +[](const xdg::DesktopEntry&e, const xdg::RecentApplicationUse&u,
                  const std::string&) {
                  return e.untranslatedName && sameIgnoringCase(*e.untranslatedName, u.name);
              }}) {
            auto it = std::find_if(entries.begin(), entries.end(), [&](const xdg::DesktopEntry& e) {
                return matches(e, use, program);
            });
            if (it != entries.end()) {
                entry = &*it;
                break;
            }
        }
        if (!entry || entry->id.empty()) {
            continue;
        }
        if (use.lastUsed < cutoff) {
            continue;
        }
        // Helpers hidden from menus are not apps a user picks.
        if (entry->noDisplay) {
            continue;
        }
        RecentAppRecord record{
            bundleDisplayName(*entry).value_or(stripAppSuffix(entry->location.filename().string())),
            entry->id, use.lastUsed, use.count};
        auto key = listingKey(entry->id);
        auto found = byKey.find(key);
        if (found == byKey.end()) {
            byKey.emplace(key, std::move(record));
            continue;
        }
        auto& existing = found->second;
        if (*existing.lastUsed > *record.lastUsed) {
            continue;
        }
        if (*existing.lastUsed == *record.lastUsed &&
            existing.uses.value_or(-1) >= record.uses.value_or(-1)) {
            continue;
        }
        existing = std::move(record);
    }
    std::vector<RecentAppRecord> out;
    for (auto& [key, record] : byKey) {
        out.push_back(std::move(record));
    }
    std::sort(out.begin(), out.end(), [](const RecentAppRecord& a, const RecentAppRecord& b) {
        return a.bundleIdentifier < b.bundleIdentifier;
    });
    return out;
}

bool compareListedApps(const ListedAppDescriptor& a, const ListedAppDescriptor& b) {
    if (a.isFrontmost != b.isFrontmost) {
        return a.isFrontmost;
    }
    if (a.isRunning != b.isRunning) {
        return a.isRunning;
    }
    if (a.lastUsed.has_value() != b.lastUsed.has_value()) {
        return a.lastUsed.has_value();
    }
    if (a.lastUsed && b.lastUsed) {
        auto dayA = localDate(*a.lastUsed);
        auto dayB = localDate(*b.lastUsed);
        if (dayA != dayB) {
            return dayA > dayB;
        }
    }
    if (a.uses && b.uses && *a.uses != *b.uses) {
        return *a.uses > *b.uses;
    }
    return localizedCaseInsensitiveCompare(a.name, b.name) < 0;
}

std::vector<ListedAppDescriptor> listCatalog(const std::vector<RunningAppDescriptor>& runningApps,
                                             std::optional<ax::ProcessID> frontmostPID,
                                             const std::vector<RecentAppRecord>& recent) {
    auto running = userFacingRunningApps(runningApps);
    std::optional<std::string> frontmostKey;
    for (auto& app : runningApps) {
        if (frontmostPID && app.pid == *frontmostPID && app.bundleIdentifier) {
            frontmostKey = listingKey(*app.bundleIdentifier);
            break;
        }
    }
    auto runningWithKey = [&](const std::string& key) -> const RunningAppDescriptor* {
        for (auto& app : running) {
            if (listingKey(*listedBundleIdentifier(app)) == key) {
                return &app;
            }
        }
        return nullptr;
    };
    std::vector<std::string> order;
    std::map<std::string, ListedAppDescriptor> entries;
    auto put = [&](const std::string& key, ListedAppDescriptor entry) {
        if (!entries.count(key)) {
            order.push_back(key);
        }
        entries[key] = std::move(entry);
    };
    for (auto& record : recent) {
        auto key = listingKey(record.bundleIdentifier);
        auto* app = runningWithKey(key);
        put(key, {app ? app->name : record.name, record.bundleIdentifier, app != nullptr,
                  frontmostKey == key, record.lastUsed, record.uses});
    }
    for (auto& app : running) {
        auto listed = *listedBundleIdentifier(app);
        auto key = listingKey(listed);
        std::optional<double> lastUsed;
        std::optional<std::int64_t> uses;
        if (auto it = entries.find(key); it != entries.end()) {
            lastUsed = it->second.lastUsed;
            uses = it->second.uses;
        }
        put(key, {app.name, listed, true, frontmostKey == key, lastUsed, uses});
    }
    std::vector<ListedAppDescriptor> all;
    for (auto& key : order) {
        all.push_back(entries[key]);
    }
    std::stable_sort(all.begin(), all.end(), compareListedApps);
    std::vector<ListedAppDescriptor> out;
    std::vector<ListedAppDescriptor> others;
    for (auto& entry : all) {
        (entry.isRunning ? out : others).push_back(entry);
    }
    for (std::size_t i = 0; i < others.size() && i < maxRecentNonRunningApps; ++i) {
        out.push_back(others[i]);
    }
    return out;
}

std::vector<ListedAppDescriptor> listCatalog(const AppDiscoveryServices& services) {
    if (!services.apps) {
        return {};
    }
    auto now = services.now ? services.now() : wallClockNow();
    auto recent = recentApps(recentUsageCutoff(now), services.apps->recentApplicationUses(),
                             services.apps->installedApplications());
    return listCatalog(runningApps(services), services.apps->frontmostPID(), recent);
}

std::string listAppsText(const AppDiscoveryServices& services) {
    std::string text;
    for (auto& entry : listCatalog(services)) {
        if (!text.empty()) {
            text += '\n';
        }
        text += entry.renderedLine();
    }
    return text;
}

std::string stripAppSuffix(std::string_view text) {
    constexpr std::string_view suffix = ".desktop";
    if (text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix) {
        text.remove_suffix(suffix.size());
    }
    return std::string(text);
}

// ---- Resolution.

bool isBundleIdentifierQuery(std::string_view query) {
    return query.find('.') != std::string_view::npos;
}

std::optional<std::string> blockedBundleIdentifier(std::string_view query) {
    if (isBundleIdentifierQuery(query) && AppSafetyPolicy::isBlocked(query)) {
        return std::string(query);
    }
    return std::nullopt;
}

std::optional<std::size_t> bestResolutionIndex(const std::vector<ResolutionCandidate>& candidates,
                                               std::string_view query) {
    std::optional<std::size_t> best;
    int bestScore = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        auto& c = candidates[i];
        std::optional<int> score;
        bool byName = sameIgnoringCase(c.name, query);
        bool byExecutable = c.executableName && sameIgnoringCase(*c.executableName, query);
        if (byName) {
            score = c.isRegularApp ? 0 : 2;
        } else if (byExecutable) {
            score = c.isRegularApp ? 1 : 3;
        }
        if (!score) {
            continue;
        }
        if (*score == 0) {
            return i;
        }
        if (!best || *score < bestScore) {
            best = i;
            bestScore = *score;
        }
    }
    return best;
}

std::optional<RunningAppDescriptor>
resolvedRunningApp(const std::vector<RunningAppDescriptor>& runningApps, std::string_view query) {
    if (isBundleIdentifierQuery(query)) {
        for (auto& app : runningApps) {
            if (app.bundleIdentifier && sameIgnoringCase(*app.bundleIdentifier, query)) {
                return app;
            }
        }
        return std::nullopt;
    }
    std::vector<const RunningAppDescriptor*> allowed;
    std::vector<ResolutionCandidate> candidates;
    for (auto& app : runningApps) {
        if (app.bundleIdentifier && AppSafetyPolicy::isBlocked(*app.bundleIdentifier)) {
            continue;
        }
        std::optional<std::string> executable;
        if (app.runningApplication.executableURL) {
            executable = fs::path(*app.runningApplication.executableURL).stem().string();
        }
        allowed.push_back(&app);
        candidates.push_back({app.name, executable, app.runningApplication.isRegular});
    }
    auto index = bestResolutionIndex(candidates, query);
    return index ? std::optional(*allowed[*index]) : std::nullopt;
}

bool isHelperEntry(const xdg::DesktopEntry& entry) {
    if (entry.noDisplay) {
        return true;
    }
    for (auto& category : entry.categories) {
        if (category == "Settings" || category == "DesktopSettings" ||
            category.find("SettingsDialog") != std::string::npos) {
            return true;
        }
    }
    auto id = q(entry.id);
    return id.contains(QStringLiteral("settings"), Qt::CaseInsensitive) ||
           id.contains(QStringLiteral("preferences"), Qt::CaseInsensitive);
}

std::optional<xdg::DesktopEntry> applicationURL(std::string_view name,
                                                const std::vector<xdg::DesktopEntry>& entries) {
    auto wanted = trimmed(name);
    if (wanted.empty()) {
        return std::nullopt;
    }
    // An entry whose name is the query first, then one whose id or program is; within each,
    // an app's main entry before its settings and helper entries, then in search order.
    std::optional<std::pair<int, std::size_t>> best;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        if (e.terminal) {
            continue;
        }
        auto program = entryProgramName(e);
        bool byName = (e.name && sameIgnoringCase(*e.name, wanted)) ||
                      (e.untranslatedName && sameIgnoringCase(*e.untranslatedName, wanted));
        bool byOther =
            sameIgnoringCase(e.id, wanted) || (program && sameIgnoringCase(*program, wanted));
        if (!byName && !byOther) {
            continue;
        }
        int rank = (byName ? 0 : 2) + (isHelperEntry(e) ? 1 : 0);
        if (!best || rank < best->first) {
            best = {rank, i};
        }
    }
    return best ? std::optional(entries[best->second]) : std::nullopt;
}

std::optional<xdg::DesktopEntry>
applicationForBundleIdentifier(std::string_view identifier,
                               const std::vector<xdg::DesktopEntry>& entries) {
    for (bool exact : {true, false}) {
        for (auto& e : entries) {
            if (!e.terminal && (exact ? e.id == identifier : sameIgnoringCase(e.id, identifier))) {
                return e;
            }
        }
    }
    return std::nullopt;
}

void openApplication(const xdg::DesktopEntry& entry, const AppDiscoveryServices& services) {
    auto previous = services.apps->frontmostPID();
    auto launched = services.apps->launch(entry);
    if (launched > 0 && previous && *previous != launched && services.protectFocus) {
        services.protectFocus(launched, *previous);
    }
}

void launchIfPossible(std::string_view query, const AppDiscoveryServices& services) {
    if (!services.apps) {
        return;
    }
    auto entries = services.apps->installedApplications();
    if (isBundleIdentifierQuery(query)) {
        if (AppSafetyPolicy::isBlocked(query)) {
            return;
        }
        if (auto entry = applicationForBundleIdentifier(query, entries)) {
            openApplication(*entry, services);
        }
        return;
    }
    auto entry = applicationURL(query, entries);
    if (!entry || AppSafetyPolicy::isBlocked(entry->id)) {
        return;
    }
    openApplication(*entry, services);
}

void waitForFirstWindow(ax::ProcessID pid, double timeout, const AppDiscoveryServices& services) {
    auto& clock = *services.clock;
    const double deadline = clock.now() + timeout;
    while (clock.now() < deadline) {
        if (services.apps && services.apps->hasWindow(pid)) {
            clock.sleep(0.3);
            return;
        }
        clock.sleep(0.25);
    }
}

RunningAppDescriptor resolve(std::string_view rawQuery, const AppDiscoveryServices& services) {
    const auto query = trimmed(rawQuery);
    auto apps = runningApps(services);
    if (auto blocked = blockedBundleIdentifier(query)) {
        throw AppSafetyPolicy::permissionDenied(*blocked);
    }
    if (auto app = resolvedRunningApp(apps, query)) {
        return *app;
    }
    launchIfPossible(query, services);
    for (int check = 0; check < 20; ++check) {
        if (auto app = resolvedRunningApp(runningApps(services), query)) {
            waitForFirstWindow(app->pid, 10.0, services);
            return *app;
        }
        services.clock->sleep(0.25);
    }
    throw ComputerUseError::appNotFound(query);
}

} // namespace AppDiscovery

std::string ListedAppDescriptor::renderedLine() const {
    std::vector<std::string> flags;
    if (isFrontmost) {
        flags.push_back("frontmost");
    }
    if (isRunning) {
        flags.push_back("running");
    }
    if (lastUsed) {
        flags.push_back("last-used=" +
                        localDate(*lastUsed).toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    }
    if (uses) {
        flags.push_back("uses=" + std::to_string(*uses));
    }
    std::string line = name + " \u2014 " + bundleIdentifier + " [";
    for (std::size_t i = 0; i < flags.size(); ++i) {
        line += (i ? ", " : "") + flags[i];
    }
    return line + "]";
}

namespace AppSafetyPolicy {

const std::vector<std::string>& blockedBundleIdentifiers() {
    // The desktop's one list of password managers, which capture keeps out as well.
    static const std::vector<std::string> identifiers = [] {
        const auto& shared = torvane::platform::apps::sensitiveAppIdentifiers();
        return std::vector<std::string>(shared.begin(), shared.end());
    }();
    return identifiers;
}

bool isBlocked(const std::optional<std::string_view>& bundleIdentifier) {
    // The fixed list and, inside the app, the user's own exclusions.
    return torvane::platform::apps::isExcluded(bundleIdentifier);
}

ComputerUseError permissionDenied(std::string_view bundleIdentifier) {
    return ComputerUseError::permissionDenied("Computer Use is not allowed to use the app '" +
                                              std::string(bundleIdentifier) +
                                              "' for safety reasons.");
}

} // namespace AppSafetyPolicy

} // namespace kinesto
