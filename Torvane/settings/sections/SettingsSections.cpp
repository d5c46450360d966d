#include "Torvane/settings/sections/SettingsSections.h"

#include "Torvane/settings/SettingsPages.h"

namespace torvane::settings {

namespace {

struct Placement {
    const char* slot;
    const char* file;
    int order;
};

// The Privacy tab's data contribution stands at 100 and comes last.
constexpr Placement placements[] = {
    {"access", "SettingsWorkspace.qml", 10},  {"access", "SettingsSyncedFolders.qml", 20},
    {"privacy", "SettingsMeetings.qml", 50},  {"account", "SettingsPhone.qml", 10},
    {"timeBack", "SettingsTimeBack.qml", 10},
};

} // namespace

QUrl sectionComponent(const QString& file) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Torvane/Settings/Sections/") + file);
}

void registerSections() {
    const SettingsPages pages;
    for (const auto& p : placements) {
        const auto slot = QString::fromLatin1(p.slot);
        const auto component = sectionComponent(QString::fromLatin1(p.file));
        if (!pages.sections(slot).contains(QVariant(component))) {
            SettingsPages::addSection(slot, component, p.order);
        }
    }
}

} // namespace torvane::settings
