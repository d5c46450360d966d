#include "Torvane/meetings/MeetingCatalog.h"

#include <QRegularExpression>
#include <QString>
#include <algorithm>

namespace torvane::meetings::MeetingCatalog {

namespace {

struct App {
    // Identifier prefixes, and exact identifiers of native desktop entries.
    std::vector<std::string_view> prefixes;
    std::vector<std::string_view> exact;
    std::string_view name;
};

// In the order that decides between two meeting apps in one call.
const std::vector<App>& apps() {
    static const std::vector<App> table = {
        {{"us.zoom."}, {"zoom", "zoom-client"}, "Zoom"},
        {{"com.microsoft.teams", "com.github.ismaelmartinez.teams_for_linux"},
         {"teams", "teams-for-linux"},
         "Microsoft Teams"},
        {{"cisco-systems.spark"}, {"webex"}, "Webex"},
        {{"com.cisco.webexmeetingsapp"}, {}, "Webex"},
        {{"com.webex.meetingmanager"}, {}, "Webex"},
        {{"com.tinyspeck.slackmacgap"}, {"slack", "com.slack.slack"}, "Slack"},
        {{"com.logmein."}, {}, "GoTo Meeting"},
        {{"com.ringcentral."}, {}, "RingCentral"},
        {{"app.tuple."}, {}, "Tuple"},
        {{"com.pop.pop.app"}, {}, "Pop"},
        {{"com.gather.gather"}, {}, "Gather"},
        {{"tandem.app"}, {}, "Tandem"},
        {{"org.jitsi.jitsi-meet"}, {"jitsi-meet"}, "Jitsi Meet"},
        {{"com.electron.8x8---virtual-office"}, {}, "8x8"},
        {{"com.electron.dialpad"}, {}, "Dialpad"},
        {{"com.vonage.vbc"}, {}, "Vonage"},
        {{"com.zoho.meeting"}, {}, "Zoho Meeting"},
        {{"com.infomaniak.meet"}, {}, "kMeet"},
        {{"com.electron.lark"}, {}, "Lark"},
        {{"com.larksuite."}, {}, "Lark"},
        {{"com.bytedance.lark"}, {}, "Feishu"},
        {{"com.tencent.meeting"}, {}, "Tencent Meeting"},
        {{"com.tencent.tencentmeeting"}, {}, "VooV Meeting"},
    };
    return table;
}

const std::vector<std::string_view>& browserPrefixes() {
    static const std::vector<std::string_view> list = {
        "com.google.chrome",       "org.chromium.chromium",        "com.apple.safari",
        "com.apple.webkit",        "company.thebrowser.",          "com.brave.browser",
        "com.microsoft.edgemac",   "org.mozilla.firefox",          "org.mozilla.nightly",
        "com.operasoftware.opera", "com.vivaldi.vivaldi",          "app.zen-browser.zen",
        "com.openai.atlas",        "ai.perplexity.comet",          "net.imput.helium",
        "com.kagi.kagimacos",      "com.duckduckgo.macos.browser", "com.sigmaos.",
        "io.island.island",
    };
    return list;
}

// The browsers' native desktop entries, and their Flatpak ids that no prefix above covers.
const std::vector<std::string_view>& browserEntries() {
    static const std::vector<std::string_view> list = {
        "chromium",
        "chromium-browser",
        "google-chrome",
        "google-chrome-beta",
        "google-chrome-unstable",
        "firefox",
        "firefox-esr",
        "brave-browser",
        "microsoft-edge",
        "microsoft-edge-beta",
        "com.microsoft.edge",
        "vivaldi-stable",
        "opera",
        "org.gnome.epiphany",
    };
    return list;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

} // namespace

bool isBrowser(std::string_view identifier) {
    const auto& prefixes = browserPrefixes();
    const auto& entries = browserEntries();
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view p) { return startsWith(identifier, p); }) ||
           std::find(entries.begin(), entries.end(), identifier) != entries.end();
}

std::optional<std::string> site(std::string_view title) {
    static const QRegularExpression meet(QStringLiteral("^Meet(\\s[-\u2013\u2014]|:)\\s"));
    const auto text = QString::fromUtf8(title.data(), qsizetype(title.size()));
    if (meet.match(text).hasMatch()) {
        return "Google Meet";
    }
    if (contains(title, "Zoom Meeting") || contains(title, "Zoom Webinar") ||
        contains(title, "Zoom Workplace")) {
        return "Zoom";
    }
    if (contains(title, "Microsoft Teams")) {
        return "Microsoft Teams";
    }
    if (contains(title, "Webex")) {
        return "Webex";
    }
    if (contains(title, "Whereby")) {
        return "Whereby";
    }
    if (contains(title, "Jitsi Meet")) {
        return "Jitsi Meet";
    }
    if (contains(title, "Huddle") && contains(title, "Slack")) {
        return "Slack";
    }
    return std::nullopt;
}

std::optional<std::string> meeting(const std::vector<std::string>& callers,
                                   const BrowserWindowTitles& titles) {
    for (const auto& app : apps()) {
        for (const auto& caller : callers) {
            const bool prefixed =
                std::any_of(app.prefixes.begin(), app.prefixes.end(),
                            [&](std::string_view p) { return startsWith(caller, p); });
            const bool named =
                std::find(app.exact.begin(), app.exact.end(), caller) != app.exact.end();
            if (prefixed || named) {
                return std::string(app.name);
            }
        }
    }
    for (const auto& caller : callers) {
        if (!isBrowser(caller)) {
            continue;
        }
        if (titles) {
            for (const auto& title : titles()) {
                if (auto name = site(title)) {
                    return name;
                }
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace torvane::meetings::MeetingCatalog
