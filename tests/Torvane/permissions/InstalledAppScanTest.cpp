// The installed-app scan over private XDG data folders: which desktop entries count as apps,
// which entry of an id wins, the running apps started from elsewhere, names and order.

#include "Torvane/permissions/PrivacyInstalledApp.h"
#include "tests/Torvane/permissions/PrivacyHarness.h"

#include <gtest/gtest.h>

using namespace torvane::permissions;
using namespace torvane::permissions::testing;

namespace {

std::vector<std::string> ids(const std::vector<PrivacyInstalledApp>& apps) {
    std::vector<std::string> out;
    for (const auto& a : apps) {
        out.push_back(a.id);
    }
    return out;
}

const PrivacyInstalledApp* find(const std::vector<PrivacyInstalledApp>& apps,
                                const std::string& id) {
    for (const auto& a : apps) {
        if (a.id == id) {
            return &a;
        }
    }
    return nullptr;
}

} // namespace

TEST(InstalledAppScan, ListsEachAppOnceFromTheFirstFolderThatHasItWithItsEntrysName) {
    DataFolders f;
    const auto userEditor = f.entry("user", "applications/org.example.Editor.desktop", "Editor");
    f.entry("system", "applications/ORG.EXAMPLE.EDITOR.desktop", "System Editor");
    f.entry("system", "applications/kde/org.example.Viewer.desktop", "Viewer");
    f.entry("system", "applications/org.example.Helper.desktop", "Helper", "NoDisplay=true\n");
    f.entry("system", "applications/org.example.Gone.desktop", "Gone", "Hidden=true\n");
    f.entry("system", "applications/.org.example.Secret.desktop", "Secret");
    std::ofstream(f.root() / "system/applications/org.example.Link.desktop")
        << "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.org\n";
    f.entry("system", "applications/org.example.Translated.desktop", "Dictionary",
            "Name[de]=W\xc3\xb6rterbuch\n");
    f.entry("system", "applications/notes.txt", "Not an entry");
    f.entry("system", "applications/org.example.Blank.desktop", "");
    // Running from elsewhere: an app of its own, one the folders already have, a helper and a
    // file that is no desktop entry.
    const auto portable = f.entry("downloads", "org.example.Portable.DESKTOP", "Portable");
    const auto rival = f.entry("downloads", "org.example.editor.desktop", "Rival Editor");
    const auto helper =
        f.entry("downloads", "org.example.Tray.desktop", "Tray", "NoDisplay=true\n");
    const auto script = f.entry("downloads", "org.example.Script.sh", "Script");

    auto env = f.environment();
    auto withLocale = [env](const std::string& name) -> std::optional<std::string> {
        return name == "LANG" ? std::optional<std::string>("de_DE.UTF-8") : env(name);
    };
    const auto apps = PrivacyInstalledApp::discover(
        {portable, rival, helper, script, "/nowhere/x.desktop"}, withLocale);
    EXPECT_EQ(ids(apps).size(), 5u);
    const auto* editor = find(apps, "org.example.editor");
    ASSERT_TRUE(editor) << "ids are kept in lower case";
    EXPECT_EQ(editor->name, "Editor") << "the user's entry wins, also over a running one";
    EXPECT_EQ(editor->path, userEditor);
    ASSERT_TRUE(find(apps, "kde-org.example.viewer")) << "subfolders are walked";
    EXPECT_EQ(find(apps, "org.example.translated")->name, "W\xc3\xb6rterbuch");
    EXPECT_EQ(find(apps, "org.example.blank")->name, "") << "an empty name is used as it is";
    ASSERT_TRUE(find(apps, "org.example.portable"));
    EXPECT_EQ(find(apps, "org.example.portable")->path, portable);
    for (const char* absent : {"org.example.helper", "org.example.gone", ".org.example.secret",
                               "org.example.link", "org.example.tray", "org.example.script"}) {
        EXPECT_FALSE(find(apps, absent)) << absent;
    }
}

TEST(InstalledAppScan, SortsByNameWithoutRegardToLetterCase) {
    DataFolders f;
    f.entry("system", "applications/c.desktop", "charlie");
    f.entry("system", "applications/a.desktop", "Bravo");
    f.entry("user", "applications/b.desktop", "alpha");
    f.entry("system", "applications/d.desktop", "Delta");
    const auto apps = PrivacyInstalledApp::discover({}, f.environment());
    EXPECT_EQ(ids(apps), (std::vector<std::string>{"b", "a", "c", "d"}));
    EXPECT_TRUE(PrivacyInstalledApp::discover({}, DataFolders().environment()).empty());
}
