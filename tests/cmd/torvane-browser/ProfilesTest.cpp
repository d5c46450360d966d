#include "cmd/torvane-browser/BrowserProfiles.h"
#include "tests/cmd/torvane-browser/HomeFixture.h"

#include <gtest/gtest.h>

using namespace torvane::browser;
using torvane::testing::HomeFixture;

using torvane::testing::kID;

TEST(ChromeVersions, CompareNumerically) {
    struct Case {
        const char* left;
        const char* right;
        int want;
    };
    const Case cases[] = {{"1.2", "1.2.0", 0}, {"0.1.76", "0.1.8", 1}, {"0.1.9", "0.1.10", -1},
                          {"2", "10", -1},     {"1.x", "1.0", 0},      {"1.5beta", "1.5", 0},
                          {"1.-1", "1.0", -1}, {"", "0", 0},           {"3.0", "2.99.99", 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(compareChromeVersions(c.left, c.right), c.want) << c.left << " vs " << c.right;
    }
}

TEST(BrowserProfiles, TargetsAndSortKeys) {
    EXPECT_EQ(browserProfileTarget("chrome", "", "Default"), "chrome:Default");
    EXPECT_EQ(browserProfileTarget("bitbrowser", "inst", "Default"), "bitbrowser:inst:Default");
    EXPECT_EQ(browserProfileTarget("chrome", "", ""), "chrome");
    EXPECT_EQ(chromeProfileSortKey("Default"), "0");
    EXPECT_EQ(chromeProfileSortKey("Profile 2"), "1:0000000002");
    EXPECT_EQ(chromeProfileSortKey("Profile x"), "2:Profile x");
}

TEST(BrowserProfiles, ListsProfilesWithTheExtensionInOrder) {
    HomeFixture home;
    const std::string root = home.chromeRoot();
    for (const char* dir :
         {"Default", "Profile 2", "Profile 10", "Guest Profile", "System Profile"}) {
        HomeFixture::packed(root + "/" + dir, kID, "0.1.0");
    }
    HomeFixture::write(
        root + "/Local State",
        R"({"profile":{"info_cache":{"Default":{"name":"  Work  "},"Profile 2":{"name":" "}}}})");
    // Profile 10: packed 0.1.9 and 0.1.10, unpacked at the same version as the best packed one.
    HomeFixture::packed(root + "/Profile 10", kID, "0.1.9");
    HomeFixture::packed(root + "/Profile 10", kID, "0.1.10");
    HomeFixture::write(root + "/Profile 10/Secure Preferences",
                       R"({"extensions":{"settings":{")" + kID +
                           R"(":{"path":"/nowhere","manifest":{"version":"0.1.10"}}}}})");
    // Chrome Beta, Default: only an unpacked install, relative path.
    const std::string beta = home.betaRoot() + "/Default";
    HomeFixture::write(beta + "/Extensions/unpacked/manifest.json", R"({"version":" 2.0.1 "})");
    HomeFixture::write(beta + "/Secure Preferences",
                       R"({"extensions":{"settings":{")" + kID + R"(":{"path":"unpacked"}}}})");

    // Ordered by browser id, instance and profile: "chrome-beta" sorts before "chrome:".
    const auto profiles = listInstalledChromeProfiles();
    ASSERT_EQ(profiles.size(), 4u);
    EXPECT_EQ(profiles[0].Target, "chrome-beta:Default");
    EXPECT_EQ(profiles[0].Version, "2.0.1");
    EXPECT_EQ(profiles[0].browserLabel(), "Google Chrome Beta");
    EXPECT_EQ(profiles[1].Target, "chrome:Default");
    EXPECT_EQ(profiles[1].DisplayName, "Work");
    EXPECT_EQ(profiles[2].Directory, "Profile 2");
    EXPECT_EQ(profiles[2].DisplayName, "");
    EXPECT_EQ(profiles[3].Directory, "Profile 10");
    EXPECT_EQ(profiles[3].Version, "0.1.10");
    EXPECT_EQ(profiles[3].Source,
              root + "/Profile 10/Extensions/" + kID + "/0.1.10_0/manifest.json");
    EXPECT_EQ(
        torvane::wire::compactJson(profiles[2].toJson()),
        R"({"browser":"chrome","browserName":"Google Chrome","directory":"Profile 2","extensionId":")" +
            kID + R"(","source":")" + root + "/Profile 2/Extensions/" + kID +
            R"(/0.1.0_0/manifest.json","target":"chrome:Profile 2","version":"0.1.0"})");

    const auto best = detectInstalledChromeExtension();
    EXPECT_TRUE(best.found);
    EXPECT_EQ(best.version, "2.0.1");
    EXPECT_EQ(detectInstalledChromeExtensionForBrowser("chrome").version, "0.1.10");
}

TEST(BrowserProfiles, PackedWinsTiesUnpackedWinsWhenHigher) {
    HomeFixture home;
    const std::string profile = home.chromeRoot() + "/Default";
    HomeFixture::packed(profile, kID, "1.0.0");
    HomeFixture::write(profile + "/Secure Preferences",
                       R"({"extensions":{"settings":{")" + kID +
                           R"(":{"path":"","manifest":{"version":"1.0.0"}}}}})");
    auto found = detectExtensionInProfile(profile, kID);
    EXPECT_EQ(found.source, profile + "/Extensions/" + kID + "/1.0.0_0/manifest.json");
    HomeFixture::write(profile + "/Secure Preferences",
                       R"({"extensions":{"settings":{")" + kID +
                           R"(":{"path":"","manifest":{"version":"1.0.1"}}}}})");
    found = detectExtensionInProfile(profile, kID);
    EXPECT_EQ(found.version, "1.0.1");
    EXPECT_EQ(found.source, profile + "/Secure Preferences");
    HomeFixture::write(profile + "/Secure Preferences", "{not json");
    EXPECT_EQ(detectExtensionInProfile(profile, kID).version, "1.0.0");
}

TEST(BrowserProfiles, MissingHomeIsAnError) {
    HomeFixture home;
    ::unsetenv("HOME");
    EXPECT_THROW(listInstalledChromeProfiles(), torvane::wire::Error);
}
