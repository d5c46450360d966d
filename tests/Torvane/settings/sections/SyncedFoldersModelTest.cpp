// The synced-folders model against the stand-in host's synced-folder methods and events,
// through the real link: loads, writes, pushes and resets under the generation and revision
// rules, what it sends for added items, and how it shows items and the app folder.

#include "Torvane/settings/sections/SyncedFoldersModel.h"

#include "tests/Torvane/settings/sections/SettingsHarness.h"

#include <QUrl>
#include <fstream>
#include <gtest/gtest.h>

using namespace torvane::settings;
using namespace torvane::settings::testing;
using torvane::platform::workspace::SimulatedWorkspace;
namespace fs = std::filesystem;

namespace {

std::string pushed(const std::string& name) {
    return R"({"type": "syncedFolders.updated", "snapshot": {"appFolder": {"files": 0, "path": "/a"},
        "folders": [{"id": ")" +
           name + R"(", "kind": "folder", "name": ")" + name + R"(", "path": "/)" + name +
           R"(", "state": "synced"}]}})";
}

std::string replyWith(const std::string& name) {
    return R"({"result": {"appFolder": {"files": 0, "path": "/a"}, "folders": [{"id": ")" + name +
           R"(", "kind": "folder", "name": ")" + name + R"(", "path": "/)" + name +
           R"(", "state": "synced"}]}})";
}

std::vector<std::string> names(const SyncedFoldersModel& model) {
    std::vector<std::string> out;
    if (model.snapshot()) {
        for (const auto& f : model.snapshot()->folders) {
            out.push_back(f.name);
        }
    }
    return out;
}

QUrl fileURL(const fs::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

} // namespace

TEST(SyncedFoldersModelTest, AnEventWhileALoadWaitsWinsOverItsReply) {
    SettingsHarness h(R"({"methods": {"syncedFolders.snapshot": [{"hold": true}]}})");
    auto& model = *h.folders;
    await(model.add({})); // an earlier message, which the dropped reply leaves alone
    ASSERT_EQ(model.errorMessage(), SyncedFoldersModel::goneText);

    auto loading = watch(model.load());
    ASSERT_TRUE(h.waitFor("syncedFolders.snapshot", 1));
    EXPECT_TRUE(model.isLoading());
    h.push(pushed("pushed"));
    h.release(replyWith("stale"));
    ASSERT_TRUE(spinUntil([&] { return loading->done; }));
    EXPECT_EQ(names(model), std::vector<std::string>{"pushed"});
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(model.errorMessage(), SyncedFoldersModel::goneText);

    // A load that fails after an event still shows its failure.
    loading = watch(model.load());
    ASSERT_TRUE(h.waitFor("syncedFolders.snapshot", 2));
    h.push(pushed("again"));
    h.release(R"({"error": "Offline."})");
    ASSERT_TRUE(spinUntil([&] { return loading->done; }));
    EXPECT_EQ(model.errorMessage(), "Offline.");
    EXPECT_EQ(names(model), std::vector<std::string>{"again"});
}

TEST(SyncedFoldersModelTest, AWriteResultOverrulesAnEarlierEventAndASecondWriteIsRefused) {
    SettingsHarness h(R"({"methods": {"syncedFolders.add": [{"hold": true}]}})");
    auto& model = *h.folders;
    await(model.load());
    auto adding = watch(model.add({fileURL(h.root())}));
    ASSERT_TRUE(h.waitFor("syncedFolders.add", 1));
    EXPECT_TRUE(model.isSaving());
    await(model.add({fileURL(h.root())}));
    EXPECT_EQ(h.received("syncedFolders.add"), 1u) << "refused, not queued";
    EXPECT_FALSE(model.errorMessage());

    h.push(pushed("event"));
    h.release(replyWith("written"));
    ASSERT_TRUE(spinUntil([&] { return adding->done; }));
    EXPECT_EQ(names(model), std::vector<std::string>{"written"});
    EXPECT_FALSE(model.isSaving());
    EXPECT_EQ(model.revision(), 2);
}

TEST(SyncedFoldersModelTest, OutcomesAfterAResetChangeNothing) {
    for (const bool fails : {false, true}) {
        SettingsHarness h(R"({"methods": {"syncedFolders.snapshot": [{"hold": true}],
            "syncedFolders.remove": [{"hold": true}]}})");
        auto& model = *h.folders;
        auto loading = watch(model.load());
        torvane::contracts::SyncedFolder folder;
        folder.id = "f1";
        auto removing = watch(model.remove(folder));
        ASSERT_TRUE(h.waitFor("syncedFolders.remove", 1));
        ASSERT_TRUE(h.waitFor("syncedFolders.snapshot", 1));
        model.reset();
        h.release(fails ? R"({"error": "Old user's failure."})" : replyWith("old").c_str());
        ASSERT_TRUE(spinUntil([&] { return loading->done && removing->done; }));
        EXPECT_FALSE(model.snapshot());
        EXPECT_FALSE(model.errorMessage());
        EXPECT_FALSE(model.isLoading());
        EXPECT_FALSE(model.isSaving());
    }
}

TEST(SyncedFoldersModelTest, AddSendsOnlyExistingItemsWithLinksResolved) {
    SettingsHarness h;
    auto& model = *h.folders;
    await(model.load());
    const fs::path real = h.root() / "real";
    fs::create_directories(real);
    std::ofstream(h.root() / "file.txt") << "x";
    fs::create_symlink(real, h.root() / "link");

    await(model.add({}));
    EXPECT_EQ(model.errorMessage(), SyncedFoldersModel::goneText);
    await(model.add({fileURL(h.root() / "gone"), QUrl("https://example.com/page")}));
    EXPECT_EQ(model.errorMessage(), SyncedFoldersModel::goneText);
    EXPECT_EQ(h.received("syncedFolders.add"), 0u);

    await(model.add({fileURL(h.root() / "gone"), fileURL(h.root() / "link"),
                     fileURL(h.root() / "real" / ".." / "file.txt")}));
    EXPECT_FALSE(model.errorMessage());
    const auto sent = h.requests("syncedFolders.add");
    ASSERT_EQ(sent.size(), 1u);
    const auto canonicalRoot = fs::canonical(h.root());
    EXPECT_EQ(sent[0].at("params"),
              (boost::json::object{
                  {"paths", boost::json::array{(canonicalRoot / "real").string(),
                                               (canonicalRoot / "file.txt").string()}}}));
    EXPECT_EQ(model.folders()->count(), 2);
}

// The host names the app folder; only a folder of the app's own data is made or shown.
TEST(SyncedFoldersModelTest, TheAppFolderOpensOnlyInsideTheDataFolders) {
    SettingsHarness h;
    auto& model = *h.folders;
    model.openAppFolder();
    EXPECT_TRUE(h.desktop.calls().empty()) << "before the first snapshot";

    const fs::path outside = h.root() / "elsewhere";
    fs::create_directories(outside);
    fs::create_symlink(outside, h.dataRoot() / "escape");
    const auto data = fs::canonical(h.dataRoot());
    struct Case {
        std::string named;
        bool shown;
        bool made;
    };
    const Case cases[] = {
        {(h.dataRoot() / "From Torvane").string(), true, true},
        {h.dataRoot().string(), true, true},
        {(h.root() / "planted" / "folder").string(), false, false},
        {(h.dataRoot() / "escape").string(), false, false},
        {(h.dataRoot() / "escape" / "new").string(), false, false},
        {(h.dataRoot() / ".." / "dotted").string(), false, false},
        {"relative/folder", false, false},
    };
    for (const auto& c : cases) {
        const auto before = h.desktop.calls().size();
        const bool existed = c.named.front() == '/' && fs::exists(c.named);
        h.call("test.syncedFolders.set", R"({"snapshot": {"appFolder": {"files": 0, "path": ")" +
                                             c.named + R"("}, "folders": []}})");
        h.drain();
        model.openAppFolder();
        ASSERT_TRUE(spinUntil([&] { return !c.shown || h.desktop.calls().size() > before; }));
        h.drain();
        const auto calls = h.desktop.calls();
        EXPECT_EQ(calls.size(), before + (c.shown ? 1 : 0)) << c.named;
        if (c.shown) {
            EXPECT_EQ(calls.back().what, "showFolder");
            EXPECT_EQ(calls.back().target, fs::canonical(c.named).string());
        }
        if (!c.made && c.named.front() == '/' && !existed) {
            EXPECT_FALSE(fs::exists(c.named)) << c.named;
        }
    }
    EXPECT_FALSE(fs::exists(h.root() / "planted"));
    EXPECT_FALSE(fs::exists(outside / "new"));
    EXPECT_TRUE(fs::is_directory(data / "From Torvane"));
}

TEST(SyncedFoldersModelTest, TheRowsFollowTheSnapshotAndActionsAreReported) {
    SettingsHarness h(R"({"syncedFolders": {"folders": [
        {"id": "a", "kind": "folder", "name": "Notes", "path": "/notes", "state": "syncing",
         "total": 12},
        {"id": "b", "kind": "file", "name": "plan.pdf", "path": "/plan.pdf", "state": "failed",
         "pendingDeletions": 1}],
        "appFolder": {"files": 3, "path": "/app", "syncedAt": "2026-12-18T10:00:00Z"}}})");
    auto& model = *h.folders;
    await(model.load());
    ASSERT_EQ(model.folders()->count(), 2);
    const auto a = model.folders()->get(0);
    const auto b = model.folders()->get(1);
    EXPECT_EQ(a["symbol"], "folder");
    EXPECT_EQ(b["symbol"], "doc") << "a file shows as a file";
    EXPECT_EQ(a["status"], "Syncing 0 of 12 files…");
    EXPECT_FALSE(a["statusIsError"].toBool());
    EXPECT_EQ(a["deletionPrompt"], "");
    EXPECT_EQ(b["status"], "Couldn’t sync. Torvane tries again at the next change.");
    EXPECT_TRUE(b["statusIsError"].toBool());
    EXPECT_TRUE(b["deletionPrompt"].toString().startsWith("1 file is gone"));
    EXPECT_EQ(model.appFolderDetail(), "3 files · updated 2 hours ago");

    model.revealFolder("a");
    model.confirmDeletionsOf("b");
    ASSERT_TRUE(h.waitFor("syncedFolders.confirmDeletions", 1));
    h.drain();
    EXPECT_EQ(model.folders()->get(1)["deletionPrompt"], "");
    model.removeFolder("a");
    ASSERT_TRUE(h.waitFor("syncedFolders.remove", 1));
    h.drain();
    EXPECT_EQ(model.folders()->count(), 1);
    model.drop({fileURL(h.root())});
    ASSERT_TRUE(h.waitFor("syncedFolders.add", 1));
    h.drain();
    EXPECT_EQ(h.desktop.calls(), (std::vector<SimulatedWorkspace::Call>{{"reveal", "/notes"}}));
    EXPECT_EQ(h.probe.actions(),
              (std::vector<std::string>{"SyncedFolders.reveal", "SyncedFolders.confirm_deletions",
                                        "SyncedFolders.remove", "SyncedFolders.drop"}));
    EXPECT_EQ(h.probe.events("ui_action")[3].at("count"), 1);

    // Other events are not the folders'.
    const auto revision = model.revision();
    h.push(R"({"type": "phone.updated", "snapshot": {"state": "off"}})");
    EXPECT_EQ(model.revision(), revision);
}
