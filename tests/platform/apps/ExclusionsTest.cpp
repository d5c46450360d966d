// The one question every reader asks before it reads an app: the fixed list of password
// managers, the user's own apps and websites, and how a page's address is matched.

#include "platform/apps/SensitiveApps.h"

#include <gtest/gtest.h>

using namespace torvane::platform::apps;

namespace {

// The user's exclusions for one test, emptied again afterwards.
struct Excluding {
    explicit Excluding(UserExclusions exclusions) { setUserExclusions(std::move(exclusions)); }
    ~Excluding() { setUserExclusions({}); }
};

} // namespace

TEST(Exclusions, TheLinuxPasswordManagersAndKeyringsAreOnTheFixedList) {
    // As this desktop names them: desktop-entry ids of the Debian packages and Flatpaks, the
    // Snaps' "<snap>_<app>" ids, and the window classes of their windows.
    for (const char* id : {
             "org.gnome.World.Secrets",        // GNOME Secrets
             "org.gnome.PasswordSafe",         // its Flatpak before the rename
             "org.gnome.seahorse.Application", // Passwords and Keys
             "seahorse",
             "org.kde.kwalletmanager5", // KWallet's manager
             "kwalletmanager5",
             "keepass2", // KeePass 2
             "KeePass2",
             "org.keepassxc.KeePassXC", // the Flatpak and Debian id of KeePassXC
             "keepassxc_keepassxc",     // its Snap
             "com.bitwarden.desktop",   // Bitwarden's Flatpak
             "bitwarden_bitwarden",     // and Snap
             "1password_1password",     // 1Password's Snap
             "me.proton.Pass",          // Proton Pass's Flatpak
             "nordpass_nordpass",       // NordPass's Snap
         }) {
        EXPECT_TRUE(isExcluded(id)) << id;
    }
}

TEST(Exclusions, TheFixedListHoldsWithoutAnyUserListAndIgnoresLetterCase) {
    EXPECT_TRUE(isExcluded("org.keepassxc.KeePassXC"));
    EXPECT_TRUE(isExcluded("1Password", "https://example.org"));
    EXPECT_FALSE(isExcluded("org.example.Editor"));
    EXPECT_FALSE(isExcluded(std::nullopt));
    EXPECT_FALSE(isExcluded(""));
    EXPECT_FALSE(excludesWebsites());
}

TEST(Exclusions, TheUsersAppsAndWebsitesJoinTheFixedList) {
    Excluding user({{"org.example.editor", ""}, {"Bank.example.com", "not a site", ""}});
    EXPECT_TRUE(isExcluded("org.example.Editor")) << "ids are matched without letter case";
    EXPECT_TRUE(isExcluded("bitwarden")) << "the fixed list still holds";
    EXPECT_FALSE(isExcluded("org.example.Viewer"));
    EXPECT_TRUE(excludesWebsites());
    EXPECT_TRUE(isExcluded("org.example.Browser", "https://bank.example.com/login"));
    EXPECT_FALSE(isExcluded("org.example.Browser", "https://example.com/"));
    EXPECT_FALSE(isExcluded("org.example.Browser", std::nullopt));
    EXPECT_TRUE(isExcluded(std::nullopt, "https://www.bank.example.com"));
    EXPECT_EQ(userExclusions().apps.size(), 2u) << "kept as given";

    setUserExclusions({});
    EXPECT_FALSE(isExcluded("org.example.Editor"));
    EXPECT_FALSE(isExcluded("org.example.Browser", "https://bank.example.com/login"));
    EXPECT_FALSE(excludesWebsites());
}

TEST(Exclusions, AWebsiteCoversItsSubdomainsAndThePagesUnderItsPath) {
    struct Case {
        const char* site;
        const char* address;
        bool matches;
    };
    const Case cases[] = {
        {"example.com", "https://example.com", true},
        {"example.com", "http://example.com:8080/a?b#c", true},
        {"example.com", "https://mail.example.com/inbox", true},
        {"example.com", "https://www.example.com/", true},
        {"www.example.com", "https://example.com/", true},
        {"Example.COM", "https://EXAMPLE.com/", true},
        {"example.com", "https://user@example.com/", true},
        {"example.com.", "https://example.com./x", true},
        {"example.com", "https://notexample.com/", false},
        {"example.com", "https://example.com.evil.org/", false},
        {"mail.example.com", "https://example.com/", false},
        {"https://example.com/inbox", "https://example.com/inbox", true},
        {"https://example.com/inbox/", "https://example.com/inbox/42", true},
        {"  example.com/Inbox ", "https://example.com/inbox?x=1", true},
        {"example.com/inbox", "https://example.com/inboxes", false},
        {"example.com/inbox", "https://example.com/", false},
        {"ftp://files.example.com", "https://files.example.com/", true},
        {"example.com", "file:///home/user/example.com", false},
        {"example.com", "about:blank", false},
        {"", "https://example.com", false},
        {"example.com", "", false},
        // A Unicode host and its IDNA form are one host, either way round, and look-alike
        // forms fold as the browser folds them.
        {"b\u00fccher.example", "https://xn--bcher-kva.example/", true},
        {"xn--bcher-kva.example", "https://B\u00dcCHER.example/shelf", true},
        {"https://b\u00fccher.example/shelf", "https://shop.xn--bcher-kva.example/shelf/1", true},
        {"example.com", "https://\uff45\uff58\uff41\uff4d\uff50\uff4c\uff45.com/", true},
        {"b\u00fccher.example", "https://bucher.example/", false},
        // Escapes decoded once, in the path and the host.
        {"example.com/inbox", "https://example.com/%69nbox/42", true},
        {"example.com/%69nbox", "https://example.com/inbox", true},
        {"example.com", "https://ex%61mple.com/", true},
        {"example.com/inbox", "https://example.com/%2569nbox", false},
        {"example.com/inbox", "https://example.com/in%", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(websiteMatches(c.site, c.address), c.matches) << c.site << " / " << c.address;
    }
}
