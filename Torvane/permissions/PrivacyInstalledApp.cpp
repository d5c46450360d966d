#include "Torvane/permissions/PrivacyInstalledApp.h"

#include <QCollator>
#include <QString>
#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

namespace torvane::permissions {

namespace fs = std::filesystem;
namespace xdg = platform::xdg;

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A running app's entry, read from its file wherever it lies.
std::optional<xdg::DesktopEntry> readEntry(const fs::path& file,
                                           const std::optional<std::string>& locale) {
    const auto text = xdg::readDesktopEntryFile(file);
    if (!text) {
        return std::nullopt;
    }
    // Its id is its file name without the extension, whatever the extension's letter case.
    auto entry = xdg::parseDesktopEntry(*text, file.stem().string(), file, locale);
    if (!entry || entry->type != "Application" || entry->hidden) {
        return std::nullopt;
    }
    return entry;
}

} // namespace

std::vector<PrivacyInstalledApp>
PrivacyInstalledApp::discover(const std::vector<std::string>& including,
                              const xdg::EnvironmentReader& environment) {
    std::map<std::string, PrivacyInstalledApp> byKey;
    std::vector<std::string> order;
    const auto include = [&](const xdg::DesktopEntry& entry) {
        if (entry.noDisplay || entry.id.empty()) {
            return;
        }
        auto key = lower(entry.id);
        if (byKey.count(key)) {
            return; // the first entry of an id wins
        }
        const auto name = entry.name ? *entry.name
                                     : (entry.untranslatedName ? *entry.untranslatedName
                                                               : entry.location.stem().string());
        byKey[key] = PrivacyInstalledApp{key, name, entry.location.string()};
        order.push_back(key);
    };
    for (const auto& entry :
         xdg::scanApplications(xdg::applicationFolders(environment), environment)) {
        include(entry);
    }
    const auto locale = xdg::messagesLocale(environment);
    for (const auto& file : including) {
        const fs::path path(file);
        if (lower(path.extension().string()) != ".desktop") {
            continue;
        }
        if (auto entry = readEntry(path, locale)) {
            include(*entry);
        }
    }
    std::vector<PrivacyInstalledApp> out;
    out.reserve(order.size());
    for (const auto& key : order) {
        out.push_back(std::move(byKey[key]));
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
        return collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name)) < 0;
    });
    return out;
}

} // namespace torvane::permissions
