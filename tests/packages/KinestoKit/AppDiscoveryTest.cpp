// App discovery on a simulated desktop: which process is which app, the list_apps catalogue
// and its lines, resolution by name and identifier, the safety list, background launches and
// attention requests.

#include "KinestoKit/discovery/AppDiscovery.h"

#include "KinestoKit/input/AttentionRequests.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace kinesto;
using torvane::platform::ManualClock;
using torvane::platform::desktopapps::LaunchError;
using torvane::platform::desktopapps::RunningProcess;
using torvane::platform::desktopapps::SimulatedDesktopApps;
using torvane::platform::xdg::DesktopEntry;
using torvane::platform::xdg::RecentApplicationUse;

namespace {

DesktopEntry entry(std::string id, std::string name, std::string exec) {
    DesktopEntry e;
    e.id = id;
    e.location = "/usr/share/applications/" + id + ".desktop";
    e.type = "Application";
    e.name = name;
    e.untranslatedName = name;
    e.exec = std::move(exec);
    return e;
}

RunningProcess process(int pid, std::string exe, bool regular = true) {
    RunningProcess p;
    p.pid = pid;
    p.executablePath = std::move(exe);
    p.hasNormalWindow = regular;
    return p;
}

// Seconds since the epoch of a local date and time.
double local(int y, int m, int d, int h = 12, int min = 0) {
    return double(QDateTime(QDate(y, m, d), QTime(h, min)).toMSecsSinceEpoch()) / 1000.0;
}

struct Desktop {
    SimulatedDesktopApps apps;
    ManualClock clock;
    std::vector<std::pair<int, int>> guarded;
    double now = local(2025, 6, 30, 15);

    AppDiscoveryServices services() {
        AppDiscoveryServices s;
        s.apps = &apps;
        s.clock = &clock;
        s.now = [this] { return now; };
        s.protectFocus = [this](int launched, int previous) {
            guarded.emplace_back(launched, previous);
        };
        return s;
    }
};

template <class F>
void expectError(F&& f, ComputerUseError::Kind kind, const std::string& description) {
    try {
        f();
        ADD_FAILURE() << "no error, expected: " << description;
    } catch (const ComputerUseError& e) {
        EXPECT_EQ(e.kind(), kind);
        EXPECT_EQ(e.errorDescription(), description);
    }
}

} // namespace

TEST(AppDiscoveryTest, AProcessIsTheAppOfTheEntryItCameFrom) {
    const std::vector<DesktopEntry> entries = {
        [] {
            auto e = entry("org.gnome.TextEditor", "Text Editor", "gnome-text-editor %U");
            e.startupWMClass = "gnome-text-editor";
            return e;
        }(),
        entry("org.gnome.gedit", "Gedit", "gedit %U"),
        entry("com.bitwarden.desktop", "Bitwarden", "flatpak run com.bitwarden.desktop"),
        entry("org.mozilla.firefox", "Firefox", "/usr/lib/firefox/firefox %u"),
        // An app whose settings entry runs its program too, and comes first in search order.
        [] {
            auto e = entry("org.xfce.mousepad-settings", "Text Editor Settings",
                           "mousepad --preferences");
            e.categories = {"XFCE", "GTK", "Settings", "DesktopSettings"};
            return e;
        }(),
        entry("org.xfce.mousepad", "Mousepad", "mousepad %U"),
    };
    struct Case {
        std::string what;
        RunningProcess process;
        std::optional<std::string> id;
        std::string name;
    };
    auto p = [](auto&& edit) {
        RunningProcess r = process(40, "/usr/bin/other");
        edit(r);
        return r;
    };
    const std::vector<Case> cases = {
        {"launched from its file", p([](RunningProcess& r) {
             r.launchedDesktopFile = "/usr/share/applications/org.gnome.gedit.desktop";
         }),
         "org.gnome.gedit", "Gedit"},
        {"its Flatpak id", p([](RunningProcess& r) { r.applicationID = "com.bitwarden.desktop"; }),
         "com.bitwarden.desktop", "Bitwarden"},
        {"an unknown Flatpak id", p([](RunningProcess& r) { r.applicationID = "org.x.Unknown"; }),
         "org.x.Unknown", "other"},
        {"its window class", p([](RunningProcess& r) { r.windowClasses = {"gnome-text-editor"}; }),
         "org.gnome.TextEditor", "Text Editor"},
        {"a window class that is an id",
         p([](RunningProcess& r) { r.windowClasses = {"org.mozilla.Firefox"}; }),
         "org.mozilla.firefox", "Firefox"},
        {"its program", p([](RunningProcess& r) { r.executablePath = "/usr/lib/firefox/firefox"; }),
         "org.mozilla.firefox", "Firefox"},
        {"its program, which its settings entry runs too",
         p([](RunningProcess& r) { r.executablePath = "/usr/bin/mousepad"; }), "org.xfce.mousepad",
         "Mousepad"},
        {"its command", p([](RunningProcess& r) {
             r.executablePath.reset();
             r.commandName = "/usr/bin/gedit";
         }),
         "org.gnome.gedit", "Gedit"},
        {"no entry, named on the bus", p([](RunningProcess& r) { r.accessibleName = "Tool"; }),
         std::nullopt, "Tool"},
        {"no entry, no name", p([](RunningProcess& r) { r.executablePath.reset(); }), std::nullopt,
         "pid-40"},
    };
    for (const auto& c : cases) {
        auto app = AppDiscovery::describe(c.process, entries);
        EXPECT_EQ(app.bundleIdentifier, c.id) << c.what;
        EXPECT_EQ(app.name, c.name) << c.what;
        EXPECT_EQ(app.pid, 40);
    }
}

TEST(AppDiscoveryTest, RunningAppsPutTheActiveOneFirstThenSortByName) {
    Desktop d;
    d.apps.setInstalled(
        {entry("org.b.Beta", "beta", "beta"), entry("org.a.Alpha", "Alpha", "alpha")});
    auto gone = process(9, "/usr/bin/zeta");
    auto active = process(30, "/usr/bin/zeta");
    active.isActive = true;
    d.apps.setProcesses({process(20, "/usr/bin/beta"), process(10, "/usr/bin/alpha"),
                         process(11, "/usr/bin/beta"), active});
    auto apps = AppDiscovery::runningApps(d.services());
    std::vector<std::pair<std::string, int>> order;
    for (auto& a : apps) {
        order.emplace_back(a.name, a.pid);
    }
    EXPECT_EQ(order, (std::vector<std::pair<std::string, int>>{
                         {"zeta", 30}, {"Alpha", 10}, {"beta", 11}, {"beta", 20}}));
    EXPECT_TRUE(apps[0].runningApplication.isActive);
    EXPECT_EQ(apps[1].runningApplication.executableURL, "/usr/bin/alpha");
    EXPECT_EQ(apps[1].runningApplication.bundleURL, "/usr/bin");
}

TEST(AppDiscoveryTest, TheCatalogListsRunningAppsThenTheTenLatestRecentOnes) {
    Desktop d;
    std::vector<DesktopEntry> entries = {
        entry("org.gnome.Nautilus", "Files", "nautilus --new-window"),
        entry("org.gnome.Evince", "Document Viewer", "evince %U"),
        entry("org.gnome.gedit", "Gedit", "gedit %U"),
        [] {
            auto e = entry("org.example.Helper", "Helper", "helper");
            e.noDisplay = true;
            return e;
        }(),
    };
    std::vector<RecentApplicationUse> uses = {
        {"org.gnome.Nautilus", "nautilus", local(2025, 6, 29), 4},
        {"gedit", "'gedit %u'", local(2025, 6, 30, 9), 11},
        {"org.gnome.Evince", "evince", local(2025, 6, 16, 23, 59), 2}, // 14 days back
        {"org.example.Helper", "helper", local(2025, 6, 30), 99},
        {"unknown", "unknown", local(2025, 6, 30), 1},
    };
    for (int i = 0; i < 12; ++i) {
        auto id = "org.example.App" + std::to_string(i);
        entries.push_back(entry(id, "App " + std::to_string(i), "app" + std::to_string(i)));
        // Twelve apps used on 17 June just after midnight (13 days back), more often the
        // higher their number, but the last two, which were never counted.
        uses.push_back({id, "app", local(2025, 6, 17, 0, 5), i < 10 ? i + 1 : 0});
    }
    d.apps.setInstalled(entries);
    d.apps.setRecent(uses);
    auto files = process(50, "/usr/bin/nautilus");
    auto tool = process(60, "/usr/bin/tool", false); // only on the accessibility bus
    tool.accessibleName = "Tool";
    auto fixture = process(70, "/opt/KinestoFixture", false);
    fixture.accessibleName = "KinestoFixture";
    auto editor = process(80, "/usr/bin/gedit");
    editor.isActive = true;
    d.apps.setProcesses({files, tool, fixture, editor});
    d.apps.setFrontmost(80);

    std::vector<std::string> lines;
    for (auto& e : AppDiscovery::listCatalog(d.services())) {
        lines.push_back(e.renderedLine());
    }
    const std::vector<std::string> expected = {
        "Gedit \u2014 org.gnome.gedit [frontmost, running, last-used=2025-06-30, uses=11]",
        "Files \u2014 org.gnome.Nautilus [running, last-used=2025-06-29, uses=4]",
        "KinestoFixture \u2014 dev.kinesto.fixture [running]",
        "App 9 \u2014 org.example.App9 [last-used=2025-06-17, uses=10]",
        "App 8 \u2014 org.example.App8 [last-used=2025-06-17, uses=9]",
        "App 7 \u2014 org.example.App7 [last-used=2025-06-17, uses=8]",
        "App 6 \u2014 org.example.App6 [last-used=2025-06-17, uses=7]",
        "App 5 \u2014 org.example.App5 [last-used=2025-06-17, uses=6]",
        "App 4 \u2014 org.example.App4 [last-used=2025-06-17, uses=5]",
        "App 3 \u2014 org.example.App3 [last-used=2025-06-17, uses=4]",
        "App 2 \u2014 org.example.App2 [last-used=2025-06-17, uses=3]",
        "App 1 \u2014 org.example.App1 [last-used=2025-06-17, uses=2]",
        "App 0 \u2014 org.example.App0 [last-used=2025-06-17, uses=1]",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(AppDiscovery::listAppsText(d.services()).find('\n'), lines[0].size());

    SimulatedDesktopApps empty;
    AppDiscoveryServices none;
    none.apps = &empty;
    none.now = [] { return 0.0; };
    EXPECT_EQ(AppDiscovery::listAppsText(none), "");
}

TEST(AppDiscoveryTest, ListedEntriesOrderByFrontRunningDayCountAndName) {
    using L = ListedAppDescriptor;
    const double day = local(2025, 6, 30, 8);
    const double sameDayLater = local(2025, 6, 30, 20);
    struct Case {
        L first, second;
    };
    const std::vector<Case> cases = {
        {{"Z", "z", true, true, std::nullopt, std::nullopt}, {"A", "a", true, false, day, 99}},
        {{"Z", "z", true, false, std::nullopt, std::nullopt}, {"A", "a", false, false, day, 99}},
        {{"Z", "z", false, false, day, std::nullopt}, {"A", "a", false, false, std::nullopt, 99}},
        {{"Z", "z", false, false, day, 1}, {"A", "a", false, false, local(2025, 6, 29), 99}},
        {{"Z", "z", false, false, day, 5}, {"A", "a", false, false, sameDayLater, 4}},
        // A count missing on one side does not decide: the name does.
        {{"a", "a", false, false, day, std::nullopt}, {"B", "b", false, false, sameDayLater, 7}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(AppDiscovery::compareListedApps(c.first, c.second)) << c.first.name;
        EXPECT_FALSE(AppDiscovery::compareListedApps(c.second, c.first)) << c.first.name;
    }
    EXPECT_EQ(
        (L{"Mail", "org.gnome.Evolution", true, true, day, 11}.renderedLine()),
        "Mail \u2014 org.gnome.Evolution [frontmost, running, last-used=2025-06-30, uses=11]");
    EXPECT_EQ((L{"X", "x", false, false, std::nullopt, std::nullopt}.renderedLine()),
              "X \u2014 x []");
}

TEST(AppDiscoveryTest, RecentRecordsMergeByIdentifierInAnyCase) {
    const std::vector<DesktopEntry> entries = {entry("org.x.App", "App", "app"),
                                               entry("ORG.X.APP", "Other", "other")};
    const double cutoff = local(2025, 6, 1, 0);
    auto ids = [&](std::vector<RecentApplicationUse> uses) {
        auto records = AppDiscovery::recentApps(cutoff, uses, entries);
        EXPECT_EQ(records.size(), 1u);
        return records.empty() ? std::string() : records[0].name;
    };
    EXPECT_EQ(
        ids({{"org.x.App", "app", local(2025, 6, 3), 1}, {"other", "other", local(2025, 6, 4), 1}}),
        "Other");
    EXPECT_EQ(
        ids({{"org.x.App", "app", local(2025, 6, 4), 1}, {"other", "other", local(2025, 6, 4), 2}}),
        "Other");
    EXPECT_EQ(
        ids({{"org.x.App", "app", local(2025, 6, 4), 2}, {"other", "other", local(2025, 6, 4), 2}}),
        "App");
    EXPECT_EQ(AppDiscovery::recentUsageCutoff(local(2025, 6, 30, 15)), local(2025, 6, 17, 0, 0));
}

TEST(AppDiscoveryTest, ResolutionMatchesIdentifiersAndScoresNames) {
    Desktop d;
    d.apps.setInstalled({entry("org.gnome.gedit", "Gedit", "gedit"),
                         entry("com.bitwarden.desktop", "Bitwarden", "bitwarden")});
    auto gedit1 = process(20, "/usr/bin/gedit");
    auto gedit2 = process(10, "/usr/bin/gedit");
    auto accessory = process(30, "/usr/bin/helper", false);
    accessory.accessibleName = "Notes";
    auto notes = process(40, "/usr/bin/Notes");
    notes.accessibleName = "Jotter";
    auto vault = process(50, "/usr/bin/bitwarden");
    d.apps.setProcesses({gedit1, gedit2, accessory, notes, vault});

    struct Case {
        std::string query;
        int pid;
    };
    for (const auto& c : std::vector<Case>{{"  ORG.GNOME.GEDIT\n", 10},
                                           {"gedit", 10},
                                           {"Notes", 40}, // the regular app by its program wins
                                           {"JOTTER", 40}}) {
        EXPECT_EQ(AppDiscovery::resolve(c.query, d.services()).pid, c.pid) << c.query;
    }
    EXPECT_TRUE(d.apps.launched().empty());

    AppDiscovery::ResolutionCandidate regular{"Twin", std::nullopt, true};
    EXPECT_EQ(AppDiscovery::bestResolutionIndex({{"Twin", std::nullopt, false}, regular, regular},
                                                "twin"),
              1u);
    EXPECT_EQ(AppDiscovery::bestResolutionIndex(
                  {{"x", "twin", false}, {"twin", std::nullopt, false}}, "twin"),
              1u);
    EXPECT_EQ(AppDiscovery::bestResolutionIndex({{"x", std::nullopt, true}}, "twin"), std::nullopt);
}

TEST(AppDiscoveryTest, TheSafetyListRefusesPasswordManagers) {
    Desktop d;
    d.apps.setInstalled({entry("com.bitwarden.desktop", "Bitwarden", "bitwarden"),
                         entry("org.keepassxc.KeePassXC", "KeePassXC", "keepassxc")});
    d.apps.setProcesses({process(50, "/usr/bin/bitwarden")});
    expectError([&] { AppDiscovery::resolve(" COM.BITWARDEN.DESKTOP ", d.services()); },
                ComputerUseError::Kind::permissionDenied,
                "Computer Use is not allowed to use the app 'COM.BITWARDEN.DESKTOP' for safety "
                "reasons.");
    EXPECT_EQ(d.clock.sleepCount(), 0);
    // By name it is neither matched nor launched: not found after the twenty checks.
    for (std::string query : {"Bitwarden", "KeePassXC"}) {
        ManualClock fresh;
        auto services = d.services();
        services.clock = &fresh;
        expectError([&] { AppDiscovery::resolve(query, services); },
                    ComputerUseError::Kind::appNotFound, "appNotFound(\"" + query + "\")");
        EXPECT_EQ(fresh.sleepCount(), 20);
        EXPECT_DOUBLE_EQ(fresh.now(), 1005.0);
    }
    EXPECT_TRUE(d.apps.launched().empty());
    EXPECT_TRUE(AppSafetyPolicy::isBlocked(std::string_view("Org.KeePassXC.KeePassXC")));
    EXPECT_FALSE(AppSafetyPolicy::isBlocked(std::nullopt));
    EXPECT_EQ(AppDiscovery::blockedBundleIdentifier("bitwarden"), std::nullopt);
}

TEST(AppDiscoveryTest, AnAppThatDoesNotRunIsLaunchedInTheBackgroundAndAwaited) {
    Desktop d;
    d.apps.setInstalled({entry("org.gnome.gedit", "Gedit", "gedit %U"),
                         entry("org.example.Broken", "Broken", "broken")});
    d.apps.setFrontmost(7);
    auto started = process(90, "/usr/bin/gedit");
    started.launchedDesktopFile = "/usr/share/applications/org.gnome.gedit.desktop";
    d.apps.setLaunchOutcome("org.gnome.gedit", {started, 2, true, std::nullopt});
    d.apps.setLaunchOutcome("org.example.Broken",
                            {std::nullopt, 0, false, std::string("cannot start broken: denied")});

    auto app = AppDiscovery::resolve("gedit", d.services());
    EXPECT_EQ(app.pid, 90);
    EXPECT_EQ(app.bundleIdentifier, "org.gnome.gedit");
    EXPECT_EQ(d.apps.launched(), std::vector<std::string>{"org.gnome.gedit"});
    EXPECT_EQ(d.guarded, (std::vector<std::pair<int, int>>{{90, 7}}));
    // Two checks that found nothing, then the window, then the settle pause.
    EXPECT_DOUBLE_EQ(d.clock.now(), 1000.0 + 0.25 * 2 + 0.3);

    try {
        AppDiscovery::resolve("org.example.Broken", d.services());
        ADD_FAILURE() << "the failed launch was not reported";
    } catch (const LaunchError& e) {
        EXPECT_STREQ(e.what(), "cannot start broken: denied");
    }

    // An identifier nothing has: nothing launched, not found after about 5 s.
    ManualClock fresh;
    auto services = d.services();
    services.clock = &fresh;
    expectError([&] { AppDiscovery::resolve("org.example.Absent", services); },
                ComputerUseError::Kind::appNotFound, "appNotFound(\"org.example.Absent\")");
    EXPECT_DOUBLE_EQ(fresh.now(), 1005.0);
    EXPECT_EQ(d.apps.launched().size(), 2u);
}

TEST(AppDiscoveryTest, AWindowThatNeverShowsEndsTheWaitAfterTenSeconds) {
    Desktop d;
    d.apps.setInstalled({entry("org.gnome.gedit", "Gedit", "gedit")});
    d.apps.setLaunchOutcome("org.gnome.gedit",
                            {process(90, "/usr/bin/gedit"), 0, false, std::nullopt});
    EXPECT_EQ(AppDiscovery::resolve("Gedit", d.services()).pid, 90);
    EXPECT_GE(d.clock.now(), 1010.0);
    EXPECT_LT(d.clock.now(), 1010.3);
    EXPECT_TRUE(d.guarded.empty()); // nothing was in front to protect
}

TEST(AppDiscoveryTest, AppsAreFoundByNameIdOrProgram) {
    auto terminal = entry("org.example.Top", "Top", "top");
    terminal.terminal = true;
    const std::vector<DesktopEntry> entries = {
        terminal, entry("org.gnome.Nautilus", "Files", "nautilus"),
        entry("firefox-esr", "Firefox ESR", "firefox-esr %u")};
    struct Case {
        std::string name;
        std::optional<std::string> id;
    };
    for (const auto& c : std::vector<Case>{{"files", "org.gnome.Nautilus"},
                                           {" NAUTILUS ", "org.gnome.Nautilus"},
                                           {"Firefox-ESR", "firefox-esr"},
                                           {"top", std::nullopt},
                                           {"", std::nullopt},
                                           {"Absent", std::nullopt}}) {
        auto found = AppDiscovery::applicationURL(c.name, entries);
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.id) << c.name;
    }
    EXPECT_EQ(AppDiscovery::applicationForBundleIdentifier("ORG.GNOME.NAUTILUS", entries)->id,
              "org.gnome.Nautilus");

    // An app with helper entries: its settings dialog (a settings category, listed first in
    // search order, running the same program) and a hidden helper. The main entry wins
    // whether the query is the app's name or its program; a helper is found by its own name.
    auto settings =
        entry("org.xfce.mousepad-settings", "Text Editor Settings", "mousepad --preferences");
    settings.categories = {"XFCE", "GTK", "Settings", "DesktopSettings"};
    auto hidden = entry("mousepad-helper", "Mousepad", "mousepad --helper");
    hidden.noDisplay = true;
    auto main = entry("org.xfce.mousepad", "Mousepad", "mousepad %U");
    main.categories = {"Utility", "TextEditor", "GTK"};
    auto editor = entry("editor", "Editor", "mousepad");
    const std::vector<DesktopEntry> helpers = {settings, hidden, editor, main};
    for (const auto& c : std::vector<Case>{{"Mousepad", "org.xfce.mousepad"},
                                           {"mousepad", "org.xfce.mousepad"},
                                           {"Text Editor Settings", "org.xfce.mousepad-settings"},
                                           {"Editor", "editor"}}) {
        auto found = AppDiscovery::applicationURL(c.name, helpers);
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.id) << c.name;
    }
    EXPECT_EQ(AppDiscovery::stripAppSuffix("org.x.App.desktop"), "org.x.App");
    EXPECT_EQ(AppDiscovery::stripAppSuffix("App.DESKTOP"), "App.DESKTOP");
}

TEST(AttentionRequestsTest, OnlyAnAppThatIsNotInFrontIsQuieted) {
    SimulatedDesktopApps apps;
    apps.setWantsAttention(10, true);
    apps.setWantsAttention(20, true);
    AttentionRequests::quiet(10, 10, apps); // the user looks at it
    AttentionRequests::quiet(20, 10, apps);
    AttentionRequests::quiet(30, 10, apps); // asks for nothing
    AttentionRequests::quiet(0, std::nullopt, apps);
    EXPECT_EQ(apps.cancelled(), std::vector<int>{20});
    EXPECT_TRUE(AttentionRequests::wantsAttention(10, apps));
    EXPECT_FALSE(AttentionRequests::wantsAttention(20, apps));
    EXPECT_FALSE(AttentionRequests::wantsAttention(-1, apps));
}
