// Where the sections stand in the Settings window: each on its tab's slot, in the tab's order
// around the hub's own sections, and placed once however often the app asks.

#include "Torvane/settings/sections/SettingsSections.h"

#include "Torvane/settings/SettingsPages.h"

#include <gtest/gtest.h>

using namespace torvane::settings;

TEST(SettingsSectionsTest, EachSectionStandsInItsSlotInOrderOnce) {
    SettingsPages::restoreBuiltIns();
    registerSections();
    registerSections();
    const SettingsPages pages;
    const auto files = [&](const char* slot) {
        std::vector<std::string> out;
        for (const auto& url : pages.sections(QString::fromLatin1(slot))) {
            out.push_back(url.toUrl().fileName().toStdString());
        }
        return out;
    };
    EXPECT_EQ(files("access"),
              (std::vector<std::string>{"SettingsWorkspace.qml", "SettingsSyncedFolders.qml"}));
    // Meetings before data contribution, which closes the Privacy tab.
    EXPECT_EQ(files("privacy"),
              (std::vector<std::string>{"SettingsMeetings.qml", "ContributeDataSection.qml"}));
    EXPECT_EQ(files("account"), std::vector<std::string>{"SettingsPhone.qml"});
    EXPECT_EQ(files("timeBack"), std::vector<std::string>{"SettingsTimeBack.qml"});
    // Every one is a component of the sections' module.
    for (const char* slot : {"access", "privacy", "account", "timeBack"}) {
        for (const auto& url : pages.sections(QString::fromLatin1(slot))) {
            const auto file = url.toUrl().fileName();
            if (file != "ContributeDataSection.qml") {
                EXPECT_EQ(url.toUrl(), sectionComponent(file));
            }
        }
    }
    SettingsPages::restoreBuiltIns();
}
