#pragma once
// What the Settings window is made of: its tabs in sidebar order, the developer pages the
// Developer tab opens, the rows a search can jump to, and the fixed index the sidebar's search
// looks through. Pure values; the hub (SettingsHub.h) keeps the state around them.

#include "Torvane/contracts/JsonCoding.h"

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::settings {

// The tabs, in sidebar order. The raw values are what the preferences keep under "settingsTab".
enum class SettingsTab { timeBack, general, access, privacy, account, developer };

// The pages the Developer tab pushes onto the detail column.
enum class SettingsDestination { recording, knowledge, interactions, generation, versions };

// The rows a search result scrolls to; each belongs to one tab.
enum class SettingsAnchor {
    general,
    permissions,
    chrome,
    googleWorkspace,
    syncedFolders,
    appFolder,
    exclusions,
    alwaysProtected,
    activity,
    meetings,
    sharing,
    account,
    phone,
    devices,
    recoveryCode,
    invites,
    developer,
};

} // namespace torvane::settings

namespace torvane::contracts {

template <>
struct EnumTable<settings::SettingsTab> {
    static constexpr std::string_view name = "SettingsTab";
    static constexpr EnumEntry<settings::SettingsTab> entries[] = {
        {settings::SettingsTab::timeBack, "timeBack"},
        {settings::SettingsTab::general, "general"},
        {settings::SettingsTab::access, "access"},
        {settings::SettingsTab::privacy, "privacy"},
        {settings::SettingsTab::account, "account"},
        {settings::SettingsTab::developer, "developer"},
    };
};

template <>
struct EnumTable<settings::SettingsDestination> {
    using D = settings::SettingsDestination;
    static constexpr std::string_view name = "SettingsDestination";
    static constexpr EnumEntry<D> entries[] = {
        {D::recording, "recording"},       {D::knowledge, "knowledge"},
        {D::interactions, "interactions"}, {D::generation, "generation"},
        {D::versions, "versions"},
    };
};

template <>
struct EnumTable<settings::SettingsAnchor> {
    using A = settings::SettingsAnchor;
    static constexpr std::string_view name = "SettingsAnchor";
    static constexpr EnumEntry<A> entries[] = {
        {A::general, "general"},
        {A::permissions, "permissions"},
        {A::chrome, "chrome"},
        {A::googleWorkspace, "googleWorkspace"},
        {A::syncedFolders, "syncedFolders"},
        {A::appFolder, "appFolder"},
        {A::exclusions, "exclusions"},
        {A::alwaysProtected, "alwaysProtected"},
        {A::activity, "activity"},
        {A::meetings, "meetings"},
        {A::sharing, "sharing"},
        {A::account, "account"},
        {A::phone, "phone"},
        {A::devices, "devices"},
        {A::recoveryCode, "recoveryCode"},
        {A::invites, "invites"},
        {A::developer, "developer"},
    };
};

} // namespace torvane::contracts

namespace torvane::settings {

// A tab's sidebar title and its symbol's name.
std::string_view title(SettingsTab tab);
std::string_view icon(SettingsTab tab);
// A developer page's title.
std::string_view title(SettingsDestination destination);
// The tab an anchor's row lives on.
SettingsTab tabOf(SettingsAnchor anchor);

// Raw values both ways; a string that names no case gives none.
std::string_view rawValue(SettingsTab tab);
std::optional<SettingsTab> settingsTab(std::string_view raw);
std::string_view rawValue(SettingsDestination destination);
std::optional<SettingsDestination> settingsDestination(std::string_view raw);
std::string_view rawValue(SettingsAnchor anchor);
std::optional<SettingsAnchor> settingsAnchor(std::string_view raw);

// The tabs the sidebar lists: every tab in order, Developer only in developer mode.
std::vector<SettingsTab> visibleTabs(bool devMode);

// One entry of the search index: a row by its title, where it lives and further words.
struct SettingsSearchItem {
    std::string title;
    SettingsAnchor anchor{};
    std::vector<std::string> keywords;

    const std::string& id() const { return title; }
    SettingsTab tab() const { return tabOf(anchor); }
    // The title, the tab's title or a keyword contains `query`, ignoring case and accents.
    bool matches(std::string_view query) const;

    friend bool operator==(const SettingsSearchItem&, const SettingsSearchItem&) = default;

    // The whole index, in its fixed order.
    static const std::vector<SettingsSearchItem>& all();
};

// A search text without its leading and trailing spaces and tabs.
std::string trimmedQuery(std::string_view query);

// The entries to list for `query` (trimmed first), in index order, from the visible tabs only.
// An empty trimmed query lists nothing: the sidebar shows the tabs instead.
std::vector<SettingsSearchItem> searchResults(std::string_view query, bool devMode);

// `text` contains `query` compared without regard to case or diacritics (both UTF-8).
bool containsIgnoringCaseAndAccents(const QString& text, const QString& query);

} // namespace torvane::settings
