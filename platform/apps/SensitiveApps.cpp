#include "platform/apps/SensitiveApps.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace torvane::platform::apps {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

std::string_view trimmed(std::string_view text) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Percent escapes decoded once, as a browser reads an address before it goes there: an escape
// that is not one stays as written.
std::string decodedOnce(std::string_view text) {
    return QByteArray::fromPercentEncoding(QByteArray(text.data(), qsizetype(text.size())))
        .toStdString();
}

// A host name in the form the name system uses (IDNA: Unicode names as "xn--" labels, letter
// case and look-alike forms such as full-width letters folded), so that one site written two
// ways is one site. A name that has no such form stays as it is, in lower case.
std::string asciiHost(const std::string& host) {
    if (host.empty() || host.front() == '[') {
        return lower(host);
    }
    const QByteArray ace = QUrl::toAce(QString::fromUtf8(host.data(), qsizetype(host.size())));
    return ace.isEmpty() ? lower(host) : lower(ace.toStdString());
}

// The host and path of an address, lower-cased, the host in its IDNA form and the path decoded
// once; an address without a scheme is read as https.
struct Site {
    std::string host;
    std::string path;
};

std::optional<Site> siteOf(std::string_view text) {
    text = trimmed(text);
    std::string_view rest = text;
    if (auto scheme = text.find("://"); scheme != std::string_view::npos) {
        rest = text.substr(scheme + 3);
    }
    const auto hostEnd = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, hostEnd);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    if (!authority.empty() && authority.front() == '[') {
        authority = authority.substr(0, authority.find(']') + 1);
    } else if (auto colon = authority.find(':'); colon != std::string_view::npos) {
        authority = authority.substr(0, colon);
    }
    std::string host = asciiHost(decodedOnce(authority));
    while (!host.empty() && host.back() == '.') {
        host.pop_back();
    }
    Site site{std::move(host), {}};
    if (site.host.rfind("www.", 0) == 0) {
        site.host.erase(0, 4);
    }
    if (site.host.empty()) {
        return std::nullopt;
    }
    std::string_view raw = rest.substr(hostEnd);
    raw = raw.substr(0, std::min(raw.find_first_of("?#"), raw.size()));
    std::string path = lower(decodedOnce(raw));
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    site.path = std::move(path);
    return site;
}

struct Exclusions {
    UserExclusions user;
    // The app identifiers in lower case, and the websites as parsed (unreadable ones dropped).
    std::vector<std::string> apps;
    std::vector<Site> sites;
};

std::mutex exclusionsLock;
std::shared_ptr<const Exclusions> current = std::make_shared<const Exclusions>();

std::shared_ptr<const Exclusions> exclusions() {
    std::lock_guard lock(exclusionsLock);
    return current;
}

bool onFixedList(const std::string& lowerIdentifier) {
    const auto& list = sensitiveAppIdentifiers();
    return std::find(list.begin(), list.end(), lowerIdentifier) != list.end();
}

bool matches(const Site& site, const Site& page) {
    const bool sameHost =
        page.host == site.host ||
        (page.host.size() > site.host.size() &&
         page.host.compare(page.host.size() - site.host.size(), site.host.size(), site.host) == 0 &&
         page.host[page.host.size() - site.host.size() - 1] == '.');
    if (!sameHost) {
        return false;
    }
    if (site.path.empty()) {
        return true;
    }
    return page.path.rfind(site.path, 0) == 0 &&
           (page.path.size() == site.path.size() || page.path[site.path.size()] == '/');
}

} // namespace

const std::vector<std::string_view>& sensitiveAppIdentifiers() {
    // Password managers and the desktop's own keyrings: by the identifiers their makers give
    // them, by the desktop-entry ids of their Linux packages, Flatpaks (the app id) and Snaps
    // ("<snap>_<app>"), and by the X11 window classes of their windows.
    static const std::vector<std::string_view> identifiers = {
        "com.1password.1password",
        "com.1password.safari",
        "com.bitwarden.desktop",
        "com.dashlane.dashlanephonefinal",
        "com.lastpass.lastpass",
        "com.nordsec.nordpass",
        "me.proton.pass.electron",
        "me.proton.pass.catalyst",
        "1password",
        "bitwarden",
        "org.keepassxc.keepassxc",
        "keepassxc",
        // The Flatpaks and Snaps of those above.
        "com.onepassword.onepassword",
        "me.proton.pass",
        "1password_1password",
        "bitwarden_bitwarden",
        "keepassxc_keepassxc",
        "nordpass_nordpass",
        "nordpass",
        "proton-pass_proton-pass",
        "proton-pass",
        // GNOME's Secrets (once Password Safe), and its Passwords and Keys (Seahorse).
        "org.gnome.world.secrets",
        "org.gnome.passwordsafe",
        "secrets",
        "gnome-passwordsafe",
        "org.gnome.seahorse.application",
        "seahorse",
        // KDE's wallet manager, of Plasma 5 and after.
        "org.kde.kwalletmanager5",
        "org.kde.kwalletmanager",
        "kwalletmanager5",
        "kwalletmanager5-kwalletd",
        "kwalletmanager",
        // KeePass 2.
        "keepass2",
        "keepass",
        "org.keepass.keepass",
    };
    return identifiers;
}

void setUserExclusions(UserExclusions user) {
    auto next = std::make_shared<Exclusions>();
    for (const auto& app : user.apps) {
        if (!app.empty()) {
            next->apps.push_back(lower(app));
        }
    }
    for (const auto& website : user.websites) {
        if (auto site = siteOf(website)) {
            next->sites.push_back(std::move(*site));
        }
    }
    next->user = std::move(user);
    std::lock_guard lock(exclusionsLock);
    current = std::move(next);
}

UserExclusions userExclusions() {
    return exclusions()->user;
}

bool excludesWebsites() {
    return !exclusions()->sites.empty();
}

bool isExcluded(std::optional<std::string_view> appIdentifier,
                std::optional<std::string_view> pageAddress) {
    const auto known = exclusions();
    if (appIdentifier && !appIdentifier->empty()) {
        const auto id = lower(*appIdentifier);
        if (onFixedList(id) ||
            std::find(known->apps.begin(), known->apps.end(), id) != known->apps.end()) {
            return true;
        }
    }
    if (pageAddress && !known->sites.empty()) {
        if (auto page = siteOf(*pageAddress)) {
            return std::any_of(known->sites.begin(), known->sites.end(),
                               [&](const Site& site) { return matches(site, *page); });
        }
    }
    return false;
}

bool websiteMatches(std::string_view site, std::string_view address) {
    auto s = siteOf(site);
    auto page = siteOf(address);
    return s && page && matches(*s, *page);
}

} // namespace torvane::platform::apps
