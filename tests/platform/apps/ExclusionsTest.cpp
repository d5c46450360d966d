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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(websiteMatches(c.site, c.address), c.matches) << c.site << " / " << c.address;
    }
}
