#include "Torvane/settings/SettingsPages.h"

#include "Torvane/settings/SettingsIndex.h"

#include <QQmlEngine>
#include <algorithm>
#include <map>
#include <vector>

namespace torvane::settings {

namespace {

struct Section {
    QUrl component;
    int order = 0;
};

struct Registry {
    std::map<QString, QUrl> pages;
    std::map<QString, std::vector<Section>> sections;
    std::map<QString, QUrl> destinations;
};

Registry builtIns() {
    Registry r;
    r.pages = {
        {"timeBack", SettingsPages::builtIn("TimeBackPage.qml")},
        {"general", SettingsPages::builtIn("GeneralSettingsView.qml")},
        {"access", SettingsPages::builtIn("AccessPage.qml")},
        {"privacy", SettingsPages::builtIn("PrivacyPage.qml")},
        {"account", SettingsPages::builtIn("AccountSettingsView.qml")},
        {"developer", SettingsPages::builtIn("DeveloperPage.qml")},
    };
    r.sections["privacy"].push_back({SettingsPages::builtIn("ContributeDataSection.qml"), 100});
    r.destinations = {
        {"recording", SettingsPages::builtIn("RecorderDiagnosticsPage.qml")},
        {"knowledge", SettingsPages::builtIn("KnowledgePage.qml")},
    };
    return r;
}

Registry& registry() {
    static Registry r = builtIns();
    return r;
}

} // namespace

QUrl SettingsPages::builtIn(const QString& file) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Torvane/Settings/") + file);
}

void SettingsPages::setPage(const QString& tab, const QUrl& component) {
    registry().pages[tab] = component;
}

void SettingsPages::addSection(const QString& slot, const QUrl& component, int order) {
    auto& list = registry().sections[slot];
    list.push_back({component, order});
    std::stable_sort(list.begin(), list.end(),
                     [](const Section& a, const Section& b) { return a.order < b.order; });
}

void SettingsPages::setDestinationPage(const QString& destination, const QUrl& component) {
    registry().destinations[destination] = component;
}

void SettingsPages::restoreBuiltIns() {
    registry() = builtIns();
}

QUrl SettingsPages::page(const QString& tab) const {
    const auto& pages = registry().pages;
    const auto it = pages.find(tab);
    return it == pages.end() ? QUrl() : it->second;
}

QVariantList SettingsPages::sections(const QString& slot) const {
    QVariantList out;
    const auto& all = registry().sections;
    if (const auto it = all.find(slot); it != all.end()) {
        for (const auto& s : it->second) {
            out.push_back(s.component);
        }
    }
    return out;
}

QStringList SettingsPages::destinations() const {
    QStringList out;
    const auto& pages = registry().destinations;
    for (const auto d : contracts::enumValues<SettingsDestination>()) {
        const auto raw = rawValue(d);
        const auto key = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
        if (pages.count(key)) {
            out << key;
        }
    }
    return out;
}

QUrl SettingsPages::destinationPage(const QString& destination) const {
    const auto& pages = registry().destinations;
    const auto it = pages.find(destination);
    return it == pages.end() ? QUrl() : it->second;
}

SettingsPages* SettingsPages::create(QQmlEngine*, QJSEngine*) {
    return new SettingsPages;
}

} // namespace torvane::settings

#include "moc_SettingsPages.cpp" // NOLINT(bugprone-suspicious-include)
