// The privacy model against the stand-in host's privacy methods and events, through the real
// link: loads, edits, pushes and resets under the generation and revision rules, the installed
// apps it suggests, their icons, and what the privacy views show of a snapshot.

#include "Torvane/permissions/PrivacyModel.h"

#include "Torvane/messages/TimeText.h"
#include "tests/Torvane/permissions/PrivacyHarness.h"

#include <QLocale>
#include <QSignalSpy>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace torvane::permissions;
using namespace torvane::permissions::testing;
using torvane::contracts::PrivacyEntry;
using torvane::contracts::PrivacyEntryKind;

namespace {

// A day with one app and one site excluded (the site also protected), a remembered app no
// longer excluded, two always-protected entries and three decisions.
constexpr const char* dayScenario = R"({"privacy": {
  "entries": [
    {"excluded": true, "kind": "app", "name": "Diary", "protected": false,
     "value": "org.example.diary", "applicationPath": "/nowhere/org.example.Diary.desktop"},
    {"excluded": true, "kind": "website", "name": "bank.example.com", "protected": true,
     "value": "bank.example.com"},
    {"excluded": false, "kind": "app", "name": "Old", "protected": false, "value": "org.old"}],
  "alwaysProtected": [
    {"excluded": false, "kind": "app", "name": "KeePassXC", "protected": true,
     "value": "org.keepassxc.keepassxc"},
    {"excluded": false, "kind": "website", "name": "accounts.example.com", "protected": true,
     "value": "accounts.example.com"}],
  "activity": [
    {"id": "a1", "outcome": "blocked", "reason": "Excluded app", "timestamp": "2026-12-17T10:00:00Z",
     "appName": "Diary", "bundleId": "org.example.diary"},
    {"id": "a2", "outcome": "cleanup_failed", "reason": "Disk full",
     "timestamp": "2026-12-17T10:05:00.250Z", "website": "bank.example.com", "appName": "Browser"},
    {"id": "a3", "outcome": "removed", "reason": "Kept too long", "timestamp": "2026-12-17T10:05:00"}],
  "captured": 1234, "blocked": 0, "incompleteHistory": true}})";

std::string pushed(const std::string& name) {
    return R"({"type": "privacy.updated", "snapshot": {"activity": [], "alwaysProtected": [],
        "blocked": 0, "captured": 0, "date": "2026-12-17", "incompleteHistory": false,
        "entries": [{"excluded": true, "kind": "website", "name": ")" +
           name + R"(", "protected": false, "value": ")" + name + R"("}]}})";
}

std::string replyWith(const std::string& name) {
    return R"({"result": {"activity": [], "alwaysProtected": [], "blocked": 0, "captured": 0,
        "date": "2026-12-17", "incompleteHistory": false,
        "entries": [{"excluded": true, "kind": "website", "name": ")" +
           name + R"(", "protected": false, "value": ")" + name + R"("}]}})";
}

std::vector<std::string> entryNames(const PrivacyModel& model) {
    std::vector<std::string> out;
    if (model.snapshot()) {
        for (const auto& e : model.snapshot()->entries) {
            out.push_back(e.name);
        }
    }
    return out;
}

PrivacyEntry website(const std::string& value) {
    PrivacyEntry e;
    e.kind = PrivacyEntryKind::website;
    e.value = value;
    e.name = value;
    e.excluded = true;
    return e;
}

} // namespace

TEST(PrivacyModelTest, LoadsTheSnapshotAndAdoptsEveryPushedOne) {
    PrivacyHarness h(dayScenario);
    auto& model = *h.model;
    QSignalSpy snapshots(model.exclusions(), &torvane::kit::KeyedRowsModel::countChanged);
    EXPECT_FALSE(model.hasSnapshot());
    await(model.load());
    ASSERT_TRUE(model.snapshot());
    EXPECT_EQ(entryNames(model), (std::vector<std::string>{"Diary", "bank.example.com", "Old"}));
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(model.revision(), 0);

    h.push(pushed("news.example.org"));
    EXPECT_EQ(entryNames(model), std::vector<std::string>{"news.example.org"});
    EXPECT_EQ(model.revision(), 1);
    EXPECT_EQ(model.exclusions()->count(), 1);
    EXPECT_EQ(snapshots.count(), 2);
}

TEST(PrivacyModelTest, APushOrASaveThatLandsWhileALoadWaitsWinsOverItsReply) {
    PrivacyHarness h(R"({"methods": {"privacy.snapshot": [{"hold": true}]}})");
    auto& model = *h.model;
    // An earlier failure's text, which a dropped reply leaves alone.
    await(model.addWebsite(" "));
    ASSERT_EQ(model.errorMessage(), "Enter an app or a website.");

    auto loading = watch(model.load());
    ASSERT_TRUE(h.waitFor("privacy.snapshot", 1));
    EXPECT_TRUE(model.isLoading());
    h.push(pushed("pushed.example"));
    h.release(replyWith("stale.example"));
    ASSERT_TRUE(spinUntil([&] { return loading->done; }));
    EXPECT_EQ(entryNames(model), std::vector<std::string>{"pushed.example"});
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(model.errorMessage(), "Enter an app or a website.");

    // A save that completes while a load waits.
    loading = watch(model.load());
    ASSERT_TRUE(h.waitFor("privacy.snapshot", 2));
    EXPECT_TRUE(await(model.addWebsite("saved.example")).value.value());
    h.release(replyWith("stale.example"));
    ASSERT_TRUE(spinUntil([&] { return loading->done; }));
    EXPECT_EQ(entryNames(model), std::vector<std::string>{"saved.example"});
}

TEST(PrivacyModelTest, ASavesReplyReplacesWhatWasPushedWhileItRan) {
    PrivacyHarness h(R"({"methods": {"privacy.setExcluded": [{"hold": true}]}})");
    auto& model = *h.model;
    auto saving = watch(model.addWebsite("mine.example"));
    ASSERT_TRUE(h.waitFor("privacy.setExcluded", 1));
    EXPECT_TRUE(model.isSaving());
    h.push(pushed("pushed.example"));
    EXPECT_EQ(entryNames(model), std::vector<std::string>{"pushed.example"});
    const auto before = model.revision();
    h.release(replyWith("mine.example"));
    ASSERT_TRUE(spinUntil([&] { return saving->done; }));
    EXPECT_TRUE(saving->value.value());
    EXPECT_EQ(entryNames(model), std::vector<std::string>{"mine.example"});
    EXPECT_EQ(model.revision(), before + 1);
    EXPECT_FALSE(model.isSaving());
}

TEST(PrivacyModelTest, ALoadThatFailsAfterAPushStillShowsItsError) {
    PrivacyHarness h(R"({"methods": {"privacy.snapshot": [{"hold": true}]}})");
    auto& model = *h.model;
    auto loading = watch(model.load());
    ASSERT_TRUE(h.waitFor("privacy.snapshot", 1));
    h.push(pushed("pushed.example"));
    h.release(R"({"error": "The privacy store is locked."})");
    ASSERT_TRUE(spinUntil([&] { return loading->done; }));
    EXPECT_EQ(model.errorMessage(), "The privacy store is locked.");
    EXPECT_EQ(entryNames(model), std::vector<std::string>{"pushed.example"});
    EXPECT_FALSE(model.isLoading());
}

TEST(PrivacyModelTest, WhateverRunsWhenTheUserIsResetEndsWithoutEffect) {
    PrivacyHarness h(R"({"methods": {"privacy.snapshot": [{"hold": true}],
                                      "privacy.setExcluded": [{"hold": true}]}})");
    auto& model = *h.model;
    h.folders.entry("user", "applications/org.example.Diary.desktop", "Diary");
    auto loading = watch(model.load());
    auto saving = watch(model.addWebsite("late.example"));
    ASSERT_TRUE(h.waitFor("privacy.setExcluded", 1));
    // The scan's result comes back through the event loop, which does not run before the reset.
    auto scanning = watch(model.loadInstalledApps());
    EXPECT_TRUE(model.isLoading() && model.isSaving() && model.isLoadingApps());

    QSignalSpy apps(&model, &PrivacyModel::installedAppsChanged);
    model.reset();
    EXPECT_FALSE(model.isLoading() || model.isSaving() || model.isLoadingApps());
    EXPECT_EQ(apps.count(), 1) << "the emptied list is announced";
    h.release(replyWith("late.example"));
    ASSERT_TRUE(spinUntil([&] { return loading->done && saving->done && scanning->done; }));
    EXPECT_FALSE(saving->value.value());
    EXPECT_FALSE(model.snapshot());
    EXPECT_TRUE(model.installedApps().empty());
    EXPECT_FALSE(model.isLoading() || model.isSaving() || model.isLoadingApps());
    EXPECT_EQ(apps.count(), 1) << "the dropped scan stored nothing";
    EXPECT_EQ(model.generation(), 1);
}

TEST(PrivacyModelTest, OneSaveAtATimeAndAGoneAppIsRefusedWithoutARequest) {
    PrivacyHarness h(R"({"methods": {"privacy.setExcluded": [{"hold": true}]}})");
    auto& model = *h.model;
    const auto diary = h.folders.entry("user", "applications/org.example.Diary.desktop", "Diary");
    auto first = watch(model.addWebsite("first.example"));
    ASSERT_TRUE(h.waitFor("privacy.setExcluded", 1));

    // While it runs, every other edit answers false at once and sends nothing.
    EXPECT_FALSE(await(model.addWebsite("second.example")).value.value());
    EXPECT_FALSE(await(model.addApp({"org.example.diary", "Diary", diary})).value.value());
    await(model.removeEntry(website("first.example")));
    EXPECT_FALSE(model.errorMessage());
    h.release(replyWith("first.example"));
    ASSERT_TRUE(spinUntil([&] { return first->done; }));
    EXPECT_EQ(h.received("privacy.setExcluded"), 1u);
    EXPECT_EQ(h.received("privacy.removeEntry"), 0u);

    // An app deleted after the scan: refused with its text, before and whatever the guard.
    auto holding = watch(model.addWebsite("third.example"));
    ASSERT_TRUE(h.waitFor("privacy.setExcluded", 2));
    auto gone = await(model.addApp({"org.example.gone", "Gone", "/nowhere/gone.desktop"}));
    EXPECT_FALSE(gone.value.value());
    EXPECT_EQ(model.errorMessage(), PrivacyModel::goneAppText);
    h.release(replyWith("third.example"));
    ASSERT_TRUE(spinUntil([&] { return holding->done; }));
    EXPECT_EQ(h.received("privacy.setExcluded"), 2u);
}

TEST(PrivacyModelTest, TheEditsSendWhatTheHostExpectsAndAStartingSaveClearsTheLastError) {
    PrivacyHarness h;
    auto& model = *h.model;
    const auto diary = h.folders.entry("user", "applications/org.example.Diary.desktop", "Diary");
    EXPECT_TRUE(await(model.addApp({"org.example.diary", "Diary", diary})).value.value());
    EXPECT_TRUE(await(model.addWebsite("  Bank.Example.com/Login ")).value.value());
    await(model.removeEntry(website("  Bank.Example.com/Login ")));
    const auto sent = h.requests("privacy.setExcluded");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].at("params"), (boost::json::object{{"applicationPath", diary},
                                                         {"displayName", "Diary"},
                                                         {"excluded", true},
                                                         {"kind", "app"},
                                                         {"value", "org.example.diary"}}));
    EXPECT_EQ(sent[1].at("params"),
              (boost::json::object{
                  {"excluded", true}, {"kind", "website"}, {"value", "  Bank.Example.com/Login "}}))
        << "the model sends the text as given";
    EXPECT_EQ(h.requests("privacy.removeEntry").at(0).at("params"),
              (boost::json::object{{"kind", "website"}, {"value", "  Bank.Example.com/Login "}}));
    EXPECT_EQ(entryNames(model), std::vector<std::string>{"Diary"});

    // A failed save shows the host's text; the next save clears it at its start and puts its
    // own failure in its place.
    QSignalSpy errors(&model, &PrivacyModel::errorMessageChanged);
    await(model.addWebsite(""));
    EXPECT_EQ(model.errorMessage(), "Enter an app or a website.");
    auto again = await(model.addApp({"org.example.diary", "Diary", diary}));
    EXPECT_TRUE(again.value.value());
    EXPECT_FALSE(model.errorMessage());
    EXPECT_EQ(errors.count(), 2);
    model.clearError();
    EXPECT_EQ(errors.count(), 2) << "nothing to clear";
}

TEST(PrivacyModelTest, SuggestsUpToEightInstalledAppsThatMatchNoneAlreadyExcluded) {
    PrivacyHarness h(R"({"privacy": {"entries": [
        {"excluded": true, "kind": "app", "name": "Notes", "protected": false,
         "value": "org.example.notes"}]}})");
    auto& model = *h.model;
    const char* names[] = {"Café Notes", "Notebook",  "Sticky notes", "Photos",
                           "notary",     "Nøtes",     "NOTEPAD plus", "Zettel Note",
                           "Keynote",    "Footnotes", "Denote"};
    int n = 0;
    for (const char* name : names) {
        h.folders.entry("system", "applications/org.example.app" + std::to_string(n++) + ".desktop",
                        name);
    }
    h.folders.entry("system", "applications/org.example.notes.desktop", "Notes");
    h.folders.entry("system", "applications/org.example.writer.desktop", "Writer");
    h.folders.entry("user", "applications/note-pad.desktop", "Scratch");
    await(model.load());
    await(model.loadInstalledApps());
    ASSERT_EQ(model.installedApps().size(), 14u);

    auto suggested = [&](const std::string& text) {
        std::vector<std::string> out;
        for (const auto& app : model.appSuggestions(text)) {
            out.push_back(app.name);
        }
        return out;
    };
    // Names that begin with the text first, each group in name order; the excluded "Notes"
    // never; the bundle's file name counts too ("note-pad"); eight at most.
    EXPECT_EQ(suggested(" note"),
              (std::vector<std::string>{"Notebook", "NOTEPAD plus", "Café Notes", "Denote",
                                        "Footnotes", "Keynote", "Scratch", "Sticky notes"}));
    EXPECT_EQ(suggested("CAFE"), std::vector<std::string>{"Café Notes"}) << "diacritics aside";
    EXPECT_EQ(suggested("Cafe notes"), std::vector<std::string>{"Café Notes"})
        << "inner spaces make no website";
    for (const char* text : {"", "   ", "https://notes", "notes.app", "writer.example.com"}) {
        EXPECT_TRUE(suggested(text).empty()) << '"' << text << '"';
    }
}

TEST(PrivacyModelTest, TellsTypedTextThatReadsAsAWebsite) {
    struct Case {
        const char* text;
        bool website;
    };
    const Case cases[] = {
        {"example.com", true},         {" example.com/path ", true},
        {"https://example.com", true}, {"ftp://files.example.org", true},
        {"localhost", false},          {"Notes", false},
        {"my notes.app", false},       {"", false},
        {"https://", false},           {"http://intranet", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PrivacyModel::isWebsiteInput(c.text), c.website) << '"' << c.text << '"';
    }
}

TEST(PrivacyModelTest, FindsAnAppsIconByItsEntryOrItsIdAndLooksAgainWhenNoneWasFound) {
    PrivacyHarness h;
    auto& model = *h.model;
    const auto diary = h.folders.entry("system", "applications/org.example.Diary.desktop", "Diary",
                                       "Icon=diary\n");
    h.folders.icon("system", "diary");
    const auto expected = QUrl::fromLocalFile(QString::fromStdString(
        (h.folders.root() / "system/icons/hicolor/48x48/apps/diary.png").string()));

    EXPECT_EQ(model.icon(PrivacyInstalledApp{"org.example.diary", "Diary", diary}), expected);
    PrivacyEntry app;
    app.kind = PrivacyEntryKind::app;
    app.value = "org.example.diary";
    app.applicationPath = "/nowhere/moved.desktop"; // gone: found by its id instead
    EXPECT_EQ(model.icon(app), expected);
    EXPECT_FALSE(model.icon(website("org.example.diary")));

    const auto later =
        h.folders.entry("user", "applications/org.example.Later.desktop", "Later", "Icon=later\n");
    const PrivacyInstalledApp laterApp{"org.example.later", "Later", later};
    EXPECT_FALSE(model.icon(laterApp));
    h.folders.icon("user", "later");
    EXPECT_FALSE(model.icon(laterApp)) << "a lookup that found nothing holds until the entries "
                                          "change";
    // An app installed since: the next scan of the apps sees the entries changed.
    h.folders.entry("user", "applications/org.example.Other.desktop", "Other");
    await(model.loadInstalledApps());
    EXPECT_TRUE(model.icon(laterApp)) << "a lookup that found nothing is tried again";
}

TEST(PrivacyModelTest, ReadsOnlyARegularDesktopEntryOfBoundedSizeAtTheHostsPath) {
    PrivacyHarness h;
    auto& model = *h.model;
    h.folders.icon("system", "diary");
    namespace fs = std::filesystem;
    const auto dir = h.folders.root() / "given";
    fs::create_directories(dir);
    const std::string entry = "[Desktop Entry]\nType=Application\nName=Diary\nIcon=diary\n";
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    };
    const auto good = write("good.desktop", entry);
    // The same entry with its icon at the top, padded past the bound.
    const auto big = write("big.desktop", entry + "# " + std::string(2 << 20, 'x') + "\n");
    const auto notEntry = write("diary.txt", entry);
    ASSERT_EQ(::mkfifo((dir / "pipe.desktop").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.desktop");
    fs::create_directories(dir / "folder.desktop");
    const struct {
        std::string path;
        bool icon;
    } cases[] = {
        {good, true},
        {big, false},
        {notEntry, false},
        {(dir / "pipe.desktop").string(), false}, // would wait for a writer forever
        {"/dev/zero", false},                     // would never end
        {(dir / "zero.desktop").string(), false},
        {(dir / "folder.desktop").string(), false},
    };
    for (const auto& c : cases) {
        PrivacyEntry app;
        app.kind = PrivacyEntryKind::app;
        app.value = "org.example.unlisted";
        app.applicationPath = c.path;
        EXPECT_EQ(model.icon(app).has_value(), c.icon) << c.path;
    }
}

TEST(PrivacyModelTest, AMissingIconIsLookedUpOncePerChangeOfTheEntriesNotOnEveryPush) {
    PrivacyHarness h;
    // Each push counts one more capture of the day, as the host's pushes do.
    int captured = 0;
    const auto excluded = [&](const std::string& id) {
        return R"({"type": "privacy.updated", "snapshot": {"activity": [], "alwaysProtected": [],
            "blocked": 0, "captured": )" +
               std::to_string(++captured) + R"(, "date": "2026-12-17",
            "incompleteHistory": false, "entries": [{"excluded": true, "kind": "app",
            "name": "Notes", "protected": false, "value": ")" +
               id + R"("}]}})";
    };
    h.folders.entry("system", "applications/org.example.Diary.desktop", "Diary", "Icon=diary\n");
    for (int push = 0; push < 3; ++push) {
        h.push(excluded("org.example.notes"));
    }
    EXPECT_EQ(h.scans, 1) << "each push read every desktop entry again";
    EXPECT_EQ(h.model->exclusions()->rows().at(0).value("iconSource").toString(), "");

    // The app is installed: its entry changes the folders, and the next push finds its icon.
    h.folders.entry("system", "applications/org.example.Notes.desktop", "Notes", "Icon=notes\n");
    h.folders.icon("system", "notes");
    h.push(excluded("org.example.notes"));
    EXPECT_EQ(h.scans, 2);
    EXPECT_NE(h.model->exclusions()->rows().at(0).value("iconSource").toString(), "");
    h.push(excluded("org.example.notes"));
    EXPECT_EQ(h.scans, 2);
}

TEST(PrivacyModelTest, SendsTheTwoInterfaceEventsAndDropsTheirFailures) {
    PrivacyHarness h(R"({"methods": {"analytics.track":
        [{"respond": {"ok": false, "error": "not now"}}]}})");
    auto& model = *h.model;
    model.trackViewed();
    model.trackActivity(true);
    model.trackActivity(false);
    ASSERT_TRUE(h.waitFor("analytics.track", 3));
    const auto sent = h.requests("analytics.track");
    EXPECT_EQ(sent[0].at("params"), (boost::json::object{{"event", "privacy_viewed"}}));
    EXPECT_EQ(sent[1].at("params"),
              (boost::json::object{{"event", "privacy_activity_toggled"}, {"expanded", true}}));
    EXPECT_EQ(sent[2].at("params"),
              (boost::json::object{{"event", "privacy_activity_toggled"}, {"expanded", false}}));
    EXPECT_FALSE(model.errorMessage());
}

TEST(PrivacyModelTest, WhatTheViewsShowOfADay) {
    PrivacyHarness h(dayScenario);
    auto& model = *h.model;
    EXPECT_EQ(model.activityHeadline(), "No privacy decisions yet today");
    EXPECT_EQ(model.countsLine(), "");
    await(model.load());
    EXPECT_EQ(model.activityHeadline(), "Latest activity");
    const QLocale locale;
    EXPECT_EQ(model.countsLine(), "Today on this computer: " + locale.toString(1234) +
                                      QString::fromUtf8(" captured \u00b7 0 blocked"));
    EXPECT_EQ(model.historyNote(), "Earlier activity today may be incomplete.");
    EXPECT_EQ(model.auditError(), "");

    // Excluded entries only, in the host's order, each with its remove help.
    const auto& rows = model.exclusions()->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["id"].toString(), "app:org.example.diary");
    EXPECT_EQ(rows[0]["removeHelp"].toString(), "Remove from this list.");
    EXPECT_EQ(rows[1]["id"].toString(), "website:bank.example.com");
    EXPECT_EQ(rows[1]["removeHelp"].toString(),
              "Remove from this list. It stays always protected.");
    EXPECT_EQ(model.alwaysProtected()->count(), 2);

    const auto& activity = model.activity()->rows();
    ASSERT_EQ(activity.size(), 3);
    EXPECT_EQ(activity[0]["title"].toString(), "Blocked before capture");
    EXPECT_EQ(activity[0]["detail"].toString(), QString::fromUtf8("Diary \u00b7 Excluded app"));
    EXPECT_FALSE(activity[0]["warning"].toBool());
    EXPECT_EQ(activity[1]["title"].toString(), "Screenshot cleanup failed");
    EXPECT_EQ(activity[1]["detail"].toString(),
              QString::fromUtf8("bank.example.com \u00b7 Disk full"));
    EXPECT_TRUE(activity[1]["warning"].toBool());
    // The local time of day, hours and minutes.
    EXPECT_EQ(activity[1]["time"].toString(),
              torvane::messages::timeOfDayText(
                  QDateTime::fromString("2026-12-17T10:05:00.250Z", Qt::ISODateWithMs)
                      .toLocalTime()
                      .time(),
                  locale));
    EXPECT_EQ(activity[2]["detail"].toString(), "Kept too long") << "no subject, no separator";
    EXPECT_EQ(activity[2]["time"].toString(), "2026-12-17T10:05:00")
        << "a time without its zone is no time and stays as received";

    // An audit error hides the history note.
    h.push(R"({"type": "privacy.updated", "snapshot": {"activity": [], "alwaysProtected": [],
        "blocked": 2, "captured": 0, "date": "2026-12-17", "entries": [],
        "incompleteHistory": true, "auditError": "The log could not be read."}})");
    EXPECT_EQ(model.auditError(), "The log could not be read.");
    EXPECT_EQ(model.historyNote(), "");
    EXPECT_EQ(model.activityHeadline(), "No privacy decisions yet today");
    EXPECT_EQ(model.exclusions()->count(), 0);
}

TEST(PrivacyModelTest, WhatIsNeverReadComesFromTheExclusionsAndEverythingProtected) {
    PrivacyHarness h(dayScenario);
    EXPECT_EQ(PrivacyModel::exclusionsOf(std::nullopt), torvane::platform::apps::UserExclusions{});
    await(h.model->load());
    const auto never = PrivacyModel::exclusionsOf(h.model->snapshot());
    EXPECT_EQ(never.apps,
              (std::vector<std::string>{"org.example.diary", "org.keepassxc.keepassxc"}))
        << "an entry no longer excluded is read again";
    EXPECT_EQ(never.websites,
              (std::vector<std::string>{"bank.example.com", "accounts.example.com"}));
}

TEST(PrivacyModelTest, TheSameValueAsAnAppAndAsAWebsiteAreTwoEntries) {
    PrivacyEntry app = website("example.com");
    app.kind = PrivacyEntryKind::app;
    EXPECT_EQ(PrivacyModel::id(app), "app:example.com");
    EXPECT_EQ(PrivacyModel::id(website("example.com")), "website:example.com");
}
