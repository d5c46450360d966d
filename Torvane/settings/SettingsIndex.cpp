#include "Torvane/settings/SettingsIndex.h"

#include <array>

namespace torvane::settings {

namespace {

struct TabFace {
    std::string_view title;
    std::string_view icon;
};

constexpr std::array<TabFace, 6> tabFaces = {{
    {"Time Back", "clock"},
    {"General", "gearshape"},
    {"Access", "checkmark.shield"},
    {"Privacy", "hand.raised"},
    {"Account", "person.crop.circle"},
    {"Developer", "hammer"},
}};

constexpr std::array<std::string_view, 5> destinationTitles = {
    "Recorder Diagnostics", "Knowledge", "Experiments", "Suggestion Diagnostics", "Versions",
};

// Letters without their accents, case-folded: "É" and "e" read the same.
QString folded(const QString& text) {
    const auto decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const auto category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing) {
            continue;
        }
        out.append(c);
    }
    return out.toCaseFolded();
}

} // namespace

std::string_view title(SettingsTab tab) {
    return tabFaces.at(static_cast<std::size_t>(tab)).title;
}

std::string_view icon(SettingsTab tab) {
    return tabFaces.at(static_cast<std::size_t>(tab)).icon;
}

std::string_view title(SettingsDestination destination) {
    return destinationTitles.at(static_cast<std::size_t>(destination));
}

SettingsTab tabOf(SettingsAnchor anchor) {
    using A = SettingsAnchor;
    switch (anchor) {
    case A::general:
        return SettingsTab::general;
    case A::permissions:
    case A::chrome:
    case A::googleWorkspace:
    case A::syncedFolders:
    case A::appFolder:
        return SettingsTab::access;
    case A::exclusions:
    case A::alwaysProtected:
    case A::activity:
    case A::meetings:
    case A::sharing:
        return SettingsTab::privacy;
    case A::account:
    case A::phone:
    case A::devices:
    case A::recoveryCode:
    case A::invites:
        return SettingsTab::account;
    case A::developer:
        return SettingsTab::developer;
    }
    return SettingsTab::general;
}

std::string_view rawValue(SettingsTab tab) {
    return contracts::jsonString(tab);
}
std::optional<SettingsTab> settingsTab(std::string_view raw) {
    return contracts::enumValue<SettingsTab>(raw);
}
std::string_view rawValue(SettingsDestination destination) {
    return contracts::jsonString(destination);
}
std::optional<SettingsDestination> settingsDestination(std::string_view raw) {
    return contracts::enumValue<SettingsDestination>(raw);
}
std::string_view rawValue(SettingsAnchor anchor) {
    return contracts::jsonString(anchor);
}
std::optional<SettingsAnchor> settingsAnchor(std::string_view raw) {
    return contracts::enumValue<SettingsAnchor>(raw);
}

std::vector<SettingsTab> visibleTabs(bool devMode) {
    std::vector<SettingsTab> tabs;
    for (const auto tab : contracts::enumValues<SettingsTab>()) {
        if (tab != SettingsTab::developer || devMode) {
            tabs.push_back(tab);
        }
    }
    return tabs;
}

bool containsIgnoringCaseAndAccents(const QString& text, const QString& query) {
    return folded(text).contains(folded(query));
}

bool SettingsSearchItem::matches(std::string_view query) const {
    const auto q = QString::fromUtf8(query.data(), static_cast<qsizetype>(query.size()));
    const auto has = [&q](std::string_view word) {
        return containsIgnoringCaseAndAccents(
            QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())), q);
    };
    if (has(title) || has(settings::title(tab()))) {
        return true;
    }
    for (const auto& keyword : keywords) {
        if (has(keyword)) {
            return true;
        }
    }
    return false;
}

const std::vector<SettingsSearchItem>& SettingsSearchItem::all() {
    using A = SettingsAnchor;
    static const std::vector<SettingsSearchItem> index = {
        {"Enable Torvane", A::general, {"recording", "turn off", "pause", "screen"}},
        {"Open at Login", A::general, {"startup", "launch", "menu bar"}},
        {"Accessibility", A::permissions, {"permissions", "control apps"}},
        {"Screen Recording", A::permissions, {"permissions", "capture", "screenshots"}},
        {"Chrome extension", A::chrome, {"browser", "chrome profile", "web"}},
        {"Google Workspace",
         A::googleWorkspace,
         {"gmail", "email", "drive", "docs", "calendar", "connect", "sync"}},
        {"Synced folders", A::syncedFolders, {"files", "folders", "finder", "documents"}},
        {"Files from Torvane", A::appFolder, {"downloads", "saved files"}},
        {"Don\u2019t look at apps and websites",
         A::exclusions,
         {"record", "exclude", "block", "ignore", "hide", "private"}},
        {"Always protected",
         A::alwaysProtected,
         {"passwords", "password managers", "sign-in", "login", "sensitive", "card numbers"}},
        {"Latest activity",
         A::activity,
         {"blocked", "captured", "history", "screenshots", "deleted"}},
        {"Offer to record meetings",
         A::meetings,
         {"meetings", "microphone", "transcript", "calls", "zoom"}},
        {"Contribute data", A::sharing, {"sharing", "research", "training", "consent"}},
        {"Name and email", A::account, {"sign out", "log out", "account"}},
        {"Phone", A::phone, {"text", "sms", "imessage", "iphone", "android", "messages"}},
        {"Link a device", A::devices, {"devices", "pair", "another mac", "new mac"}},
        {"Recovery code", A::recoveryCode, {"backup", "lost", "restore"}},
        {"Invite friends", A::invites, {"invite link", "waitlist", "referral"}},
        {"Recorder Diagnostics", A::developer, {"observations", "captures"}},
        {"Experiments",
         A::developer,
         {"experimental features", "just-in-time", "always-on", "ambient", "in situ", "testing",
          "walkthrough", "playground"}},
        {"Knowledge", A::developer, {"roruz"}},
        {"Suggestion Diagnostics", A::developer, {"generation", "reasoning", "prefill"}},
        {"Versions",
         A::developer,
         {"version", "roruz", "suggestions", "module", "experiment", "posthog"}},
    };
    return index;
}

std::string trimmedQuery(std::string_view query) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t begin = 0;
    std::size_t end = query.size();
    while (begin < end && blank(query[begin])) {
        ++begin;
    }
    while (end > begin && blank(query[end - 1])) {
        --end;
    }
    return std::string(query.substr(begin, end - begin));
}

std::vector<SettingsSearchItem> searchResults(std::string_view query, bool devMode) {
    const auto trimmed = trimmedQuery(query);
    std::vector<SettingsSearchItem> out;
    if (trimmed.empty()) {
        return out;
    }
    for (const auto& item : SettingsSearchItem::all()) {
        if ((item.tab() != SettingsTab::developer || devMode) && item.matches(trimmed)) {
            out.push_back(item);
        }
    }
    return out;
}

} // namespace torvane::settings
