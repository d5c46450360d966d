// The settings' tabs, anchors and search index: what a typed query finds, and in which order.

#include "Torvane/settings/SettingsIndex.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace torvane::settings {
namespace {

std::vector<std::string> titles(const std::vector<SettingsSearchItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) {
        out.push_back(item.title);
    }
    return out;
}

const std::vector<std::string> privacyEntries = {"Don\u2019t look at apps and websites",
                                                 "Always protected", "Latest activity",
                                                 "Offer to record meetings", "Contribute data"};

struct SearchCase {
    const char* query;
    bool devMode;
    std::vector<std::string> expected;
};

class SettingsSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SettingsSearch, FindsTheEntriesInIndexOrder) {
    const auto& c = GetParam();
    EXPECT_EQ(titles(searchResults(c.query, c.devMode)), c.expected) << c.query;
}

INSTANTIATE_TEST_SUITE_P(
    Queries, SettingsSearch,
    ::testing::Values(
        // The tab's title is one of every entry's words.
        SearchCase{"privacy", false, privacyEntries}, SearchCase{"PRIVACY", false, privacyEntries},
        SearchCase{"privacy ", false, privacyEntries},
        SearchCase{"\tprivacy\t", true, privacyEntries},
        // Developer entries only in developer mode.
        SearchCase{"roruz", false, {}}, SearchCase{"roruz", true, {"Knowledge", "Versions"}},
        // Two tabs, Access first since it comes first.
        SearchCase{"screenshots", false, {"Screen Recording", "Latest activity"}},
        // "acc" is in "Access" and in "Account": every entry of both tabs.
        SearchCase{"acc",
                   false,
                   {"Accessibility", "Screen Recording", "Chrome extension", "Google Workspace",
                    "Synced folders", "Files from Torvane", "Name and email", "Phone",
                    "Link a device", "Recovery code", "Invite friends"}},
        // Accents and case are ignored, on either side.
        SearchCase{"GMÁIL", false, {"Google Workspace"}},
        SearchCase{"don\u2019t", false, {"Don\u2019t look at apps and websites"}},
        // Spaces alone search nothing: the tab list shows.
        SearchCase{"   ", true, {}}, SearchCase{"", true, {}},
        SearchCase{"no such setting", true, {}}));

// Linux has no Full Disk Access to find.
TEST(SettingsIndex, HasTwentyThreeEntriesWithUniqueTitlesOnTheirAnchorsTabs) {
    const auto& all = SettingsSearchItem::all();
    ASSERT_EQ(all.size(), 23u);
    std::vector<std::string> seen;
    for (const auto& item : all) {
        EXPECT_EQ(std::count(seen.begin(), seen.end(), item.title), 0) << item.title;
        seen.push_back(item.title);
        EXPECT_NE(item.tab(), SettingsTab::timeBack) << item.title;
    }
    EXPECT_EQ(all[2].anchor, SettingsAnchor::permissions);
    EXPECT_EQ(all[12].anchor, SettingsAnchor::sharing);
    EXPECT_EQ(all[22].keywords.back(), "posthog");
}

TEST(SettingsTabs, ListDeveloperLastAndOnlyInDeveloperMode) {
    EXPECT_EQ(
        visibleTabs(false),
        (std::vector<SettingsTab>{SettingsTab::timeBack, SettingsTab::general, SettingsTab::access,
                                  SettingsTab::privacy, SettingsTab::account}));
    const auto all = visibleTabs(true);
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all.back(), SettingsTab::developer);
}

TEST(SettingsTabs, ReadTheirRawValuesAndNothingElse) {
    struct Row {
        const char* raw;
        std::optional<SettingsTab> tab;
        const char* title;
        const char* icon;
    };
    const Row rows[] = {
        {"timeBack", SettingsTab::timeBack, "Time Back", "clock"},
        {"general", SettingsTab::general, "General", "gearshape"},
        {"access", SettingsTab::access, "Access", "checkmark.shield"},
        {"privacy", SettingsTab::privacy, "Privacy", "hand.raised"},
        {"account", SettingsTab::account, "Account", "person.crop.circle"},
        {"developer", SettingsTab::developer, "Developer", "hammer"},
        {"General", std::nullopt, "", ""},
        {"", std::nullopt, "", ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(settingsTab(row.raw), row.tab) << row.raw;
        if (row.tab) {
            EXPECT_EQ(title(*row.tab), row.title);
            EXPECT_EQ(icon(*row.tab), row.icon);
            EXPECT_EQ(rawValue(*row.tab), row.raw);
        }
    }
    EXPECT_EQ(title(SettingsDestination::generation), "Suggestion Diagnostics");
    EXPECT_EQ(settingsDestination("versions"), SettingsDestination::versions);
}

} // namespace
} // namespace torvane::settings
