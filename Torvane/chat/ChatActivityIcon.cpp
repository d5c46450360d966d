#include "Torvane/chat/ChatActivityIcon.h"

#include "KinestoKit/discovery/AppDiscovery.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/xdg/IconTheme.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace torvane::chat {

namespace desktopapps = platform::desktopapps;
namespace xdg = platform::xdg;
namespace fs = std::filesystem;

namespace ChatActivityIcons {

namespace {

constexpr std::string_view extension = ".desktop";

std::optional<xdg::DesktopEntry> readEntry(const fs::path& path,
                                           const xdg::EnvironmentReader& environment) {
    if (path.extension() != extension) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return xdg::parseDesktopEntry(text.str(), path.stem().string(), path,
                                  xdg::messagesLocale(environment));
}

} // namespace

std::optional<xdg::DesktopEntry> entry(const std::string& app,
                                       const desktopapps::DesktopApps* desktop,
                                       const xdg::EnvironmentReader& environment) {
    const auto installed =
        desktop ? desktop->installedApplications()
                : xdg::scanApplications(xdg::applicationFolders(environment), environment);
    if (auto byID = std::ranges::find(installed, app, &xdg::DesktopEntry::id);
        byID != installed.end()) {
        return *byID;
    }
    const QString wanted = QString::fromStdString(app);
    const auto running =
        desktop ? desktop->runningProcesses() : std::vector<desktopapps::RunningProcess>();
    for (const auto& process : running) {
        auto found = kinesto::AppDiscovery::desktopEntryFor(process, installed);
        auto name = kinesto::AppDiscovery::bundleDisplayName(found);
        if (!name) {
            name = process.accessibleName;
        }
        if (!name) {
            continue;
        }
        if (QString::fromStdString(*name).compare(wanted, Qt::CaseInsensitive) == 0) {
            if (found) {
                return found;
            }
            break;
        }
    }
    std::vector<fs::path> candidates;
    if (app.starts_with('/')) {
        candidates.push_back(app);
    } else {
        const std::string name = app.ends_with(extension) ? app : app + std::string(extension);
        for (const auto& folder : xdg::applicationFolders(environment)) {
            candidates.push_back(folder / name);
        }
    }
    for (const auto& candidate : candidates) {
        std::error_code error;
        if (fs::exists(candidate, error)) {
            return readEntry(candidate, environment);
        }
    }
    return std::nullopt;
}

std::optional<fs::path> iconFile(const std::optional<std::string>& app,
                                 const desktopapps::DesktopApps* desktop,
                                 const xdg::EnvironmentReader& environment) {
    if (!app) {
        return std::nullopt;
    }
    const auto found = entry(*app, desktop, environment);
    if (!found || !found->icon) {
        return std::nullopt;
    }
    return xdg::iconFile(*found->icon, environment);
}

} // namespace ChatActivityIcons

namespace {

struct Desktop {
    std::shared_ptr<const desktopapps::DesktopApps> apps;
    xdg::EnvironmentReader environment;
};

Desktop& desktop() {
    // The desktop's entries and windows without the accessibility bus; none on the simulated
    // desktop, where the XDG folders alone are read.
    static Desktop d{platform::connectDesktopApps(nullptr).apps, xdg::processEnvironment()};
    return d;
}

} // namespace

ChatActivityIconSource::ChatActivityIconSource(QObject* parent)
    : QObject(parent) {}

ChatActivityIconSource::~ChatActivityIconSource() = default;

void ChatActivityIconSource::setDesktop(std::shared_ptr<const desktopapps::DesktopApps> apps,
                                        xdg::EnvironmentReader environment) {
    desktop() = Desktop{std::move(apps), std::move(environment)};
}

void ChatActivityIconSource::setApp(const QString& app) {
    if (app == app_) {
        return;
    }
    app_ = app;
    emit appChanged();
    setSource({});
    if (app_.isEmpty()) {
        return;
    }
    const auto& d = desktop();
    if (auto file = ChatActivityIcons::iconFile(app_.toStdString(), d.apps.get(), d.environment)) {
        setSource(QUrl::fromLocalFile(QString::fromStdString(file->string())));
    }
}

void ChatActivityIconSource::setSource(const QUrl& source) {
    if (source == source_) {
        return;
    }
    source_ = source;
    emit sourceChanged();
}

} // namespace torvane::chat

#include "moc_ChatActivityIcon.cpp" // NOLINT(bugprone-suspicious-include)
