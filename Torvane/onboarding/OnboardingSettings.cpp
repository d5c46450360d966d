#include "Torvane/onboarding/OnboardingSettings.h"

#include "Torvane/settings/SettingsPages.h"

#include <QUrl>

namespace torvane::onboarding {

void registerSettingsSections() {
    const settings::SettingsPages pages;
    const struct {
        const char* slot;
        const char* file;
        int order;
    } placements[] = {{"account", "InviteSection.qml", 20},
                      {"timeBack", "GiveTimeBackSection.qml", 20}};
    for (const auto& p : placements) {
        const QString slot = QString::fromLatin1(p.slot);
        const QUrl component(QStringLiteral("qrc:/qt/qml/Torvane/Onboarding/") +
                             QString::fromLatin1(p.file));
        if (!pages.sections(slot).contains(QVariant(component))) {
            settings::SettingsPages::addSection(slot, component, p.order);
        }
    }
}

} // namespace torvane::onboarding
