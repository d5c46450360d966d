// Desktop entries as the toolkit reads them: keys and translations, commands as argument
// lists, the XDG folders' precedence, and the recently-used list.

#include "platform/xdg/DesktopEntry.h"

#include "platform/xdg/IconTheme.h"
#include "platform/xdg/RecentlyUsed.h"

#include <QDateTime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace torvane::platform::xdg;
namespace fs = std::filesystem;

namespace {

EnvironmentReader environment(std::map<std::string, std::string> values) {
    return [values](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    };
}

DesktopEntry entryWithExec(std::string exec) {
    DesktopEntry e;
    e.id = "org.example.Editor";
    e.location = "/usr/share/applications/org.example.Editor.desktop";
    e.name = "Editor";
    e.icon = "accessories-text-editor";
    e.exec = std::move(exec);
    return e;
}

class TempFolder {
public:
    TempFolder() {
        char name[] = "/tmp/xdg-test-XXXXXX";
        path_ = ::mkdtemp(name);
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    void write(const fs::path& relative, const std::string& text, bool executable = false) const {
        fs::create_directories((path_ / relative).parent_path());
        std::ofstream(path_ / relative) << text;
        if (executable) {
            fs::permissions(path_ / relative, fs::perms::owner_all);
        }
    }

private:
    fs::path path_;
};

} // namespace

TEST(DesktopEntryTest, ReadsTheMainGroupWithTranslationsAndEscapes) {
    const std::string text = "# comment\n"
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Text Editor\n"
                             "Name[de]=Texteditor\n"
                             "Name[de_AT]=Texteditor (AT)\n"
                             "Name[sr@latin]=Uređivač\n"
                             "Exec = gedit --new\\swindow %U\n"
                             "StartupWMClass=Gedit\n"
                             "NoDisplay=true\n"
                             "Terminal=false\n"
                             "Categories=GTK; Utility;;TextEditor\n"
                             "Name=Ignored second name\n"
                             "[Desktop Action new-window]\n"
                             "Name=New Window\n"
                             "Exec=gedit --other\n";
    struct Case {
        std::optional<std::string> locale;
        std::string name;
    };
    for (const auto& c : std::vector<Case>{{std::nullopt, "Text Editor"},
                                           {"de_DE.UTF-8", "Texteditor"},
                                           {"de_AT.UTF-8", "Texteditor (AT)"},
                                           {"sr_RS@latin", "Uređivač"},
                                           {"fr_FR.UTF-8", "Text Editor"}}) {
        auto entry =
            parseDesktopEntry(text, "org.gnome.gedit", "/a/org.gnome.gedit.desktop", c.locale);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->name, c.name) << c.locale.value_or("none");
        EXPECT_EQ(entry->untranslatedName, "Text Editor");
    }
    auto entry = parseDesktopEntry(text, "org.gnome.gedit", "/a/org.gnome.gedit.desktop", {});
    EXPECT_EQ(entry->type, "Application");
    EXPECT_EQ(entry->exec, "gedit --new window %U");
    EXPECT_EQ(entry->startupWMClass, "Gedit");
    EXPECT_TRUE(entry->noDisplay);
    EXPECT_FALSE(entry->terminal);
    EXPECT_EQ(entry->categories, (std::vector<std::string>{"GTK", "Utility", "TextEditor"}));
    EXPECT_FALSE(parseDesktopEntry("[Desktop Action x]\nName=x\n", "x", "/x.desktop", {}));
}

TEST(DesktopEntryTest, TheLocaleComesFromTheMessagesVariables) {
    EXPECT_EQ(messagesLocale(environment({{"LANG", "de_DE.UTF-8"}})), "de_DE.UTF-8");
    EXPECT_EQ(messagesLocale(environment({{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}})),
              "fr_FR");
    EXPECT_EQ(messagesLocale(environment({{"LC_ALL", "C.UTF-8"}, {"LANG", "de_DE"}})),
              std::nullopt);
    EXPECT_EQ(messagesLocale(environment({})), std::nullopt);
}

TEST(DesktopEntryTest, CommandsBecomeArgumentLists) {
    struct Case {
        std::string exec;
        std::vector<std::string> arguments;
    };
    const std::vector<Case> cases = {
        {"gedit %U", {"gedit"}},
        {"gedit --new-window %f", {"gedit", "--new-window"}},
        {"  gedit   -s  ", {"gedit", "-s"}},
        {"\"/opt/My App/bin/app\" --flag", {"/opt/My App/bin/app", "--flag"}},
        {"sh -c \"echo \\\"hi\\\" \\$HOME \\\\ \\`x\\`\"",
         {"sh", "-c", "echo \"hi\" $HOME \\ `x`"}},
        {"app %i", {"app", "--icon", "accessories-text-editor"}},
        {"app --title=%c --file=%k",
         {"app", "--title=Editor", "--file=/usr/share/applications/org.example.Editor.desktop"}},
        {"app 100%% --open=%u", {"app", "100%", "--open="}},
        {"app \"%f\"", {"app", ""}},
        {"app %d %D %n %N %v %m", {"app"}},
        {"flatpak run --branch=stable org.example.Editor @@u %U @@",
         {"flatpak", "run", "--branch=stable", "org.example.Editor", "@@u", "@@"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(execArguments(entryWithExec(c.exec)), c.arguments) << c.exec;
    }
    auto noIcon = entryWithExec("app %i");
    noIcon.icon.reset();
    EXPECT_EQ(execArguments(noIcon), std::vector<std::string>{"app"});
}

TEST(DesktopEntryTest, CommandsThatCannotBeReadAreRefused) {
    struct Case {
        std::optional<std::string> exec;
        std::string message;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "desktop entry org.example.Editor has no command (Exec)"},
        {"   ", "desktop entry org.example.Editor has no command (Exec)"},
        {"%U", "desktop entry org.example.Editor has no command (Exec)"},
        {"app \"unclosed", "desktop entry org.example.Editor has a command with an unclosed "
                           "quote: app \"unclosed"},
        {"app %x", "desktop entry org.example.Editor has a command with the unknown field "
                   "code %x: app %x"},
        {"app 50%",
         "desktop entry org.example.Editor has a command that ends in a lone %: app 50%"},
    };
    for (const auto& c : cases) {
        auto entry = entryWithExec("");
        entry.exec = c.exec;
        try {
            execArguments(entry);
            ADD_FAILURE() << "accepted " << c.exec.value_or("<none>");
        } catch (const DesktopEntryError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(entry.program(), std::nullopt);
    }
}

TEST(DesktopEntryTest, FoldersAreSearchedInTheirOrderAndTheFirstFileOfAnIdWins) {
    TempFolder home, system, bin;
    bin.write("tool", "#!/bin/sh\n", true);
    const auto app = [](const std::string& name, const std::string& extra = {}) {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name + "\n" + extra;
    };
    home.write("applications/org.example.Hidden.desktop", app("Hidden", "Hidden=true\n"));
    home.write("applications/org.example.Both.desktop", app("Mine"));
    system.write("applications/org.example.Both.desktop", app("System"));
    system.write("applications/org.example.Hidden.desktop", app("Shown"));
    system.write("applications/kde/org.example.Sub.desktop", app("Sub"));
    system.write("applications/org.example.Link.desktop",
                 "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.com\n");
    system.write("applications/org.example.Missing.desktop",
                 app("Missing", "TryExec=/nonexistent/tool\n"));
    system.write("applications/org.example.Tool.desktop", app("Tool", "TryExec=tool\n"));
    system.write("applications/org.example.Quiet.desktop", app("Quiet", "NoDisplay=true\n"));
    system.write("applications/.hidden/org.example.Dot.desktop", app("Dot"));
    system.write("applications/notes.txt", "not an entry");

    auto env = environment({{"XDG_DATA_HOME", home.path().string()},
                            {"XDG_DATA_DIRS", system.path().string() + ":relative/dir"},
                            {"PATH", bin.path().string()}});
    auto folders = applicationFolders(env);
    ASSERT_EQ(folders, (std::vector<fs::path>{home.path() / "applications",
                                              system.path() / "applications"}));
    std::vector<std::pair<std::string, std::string>> found;
    for (auto& e : scanApplications(folders, env)) {
        found.emplace_back(e.id, e.name.value_or(""));
    }
    EXPECT_EQ(found,
              (std::vector<std::pair<std::string, std::string>>{{"org.example.Both", "Mine"},
                                                                {"kde-org.example.Sub", "Sub"},
                                                                {"org.example.Quiet", "Quiet"},
                                                                {"org.example.Tool", "Tool"}}));

    auto defaults = applicationFolders(environment({{"HOME", "/home/u"}}));
    EXPECT_EQ(defaults,
              (std::vector<fs::path>{"/home/u/.local/share/applications",
                                     "/usr/local/share/applications", "/usr/share/applications"}));
}

TEST(DesktopEntryTest, ProgramsAreFoundOnThePath) {
    TempFolder first, second;
    first.write("plain", "not executable");
    second.write("plain", "#!/bin/sh\n", true);
    auto env = environment({{"PATH", first.path().string() + "::" + second.path().string()}});
    EXPECT_EQ(findProgram("plain", env), second.path() / "plain");
    EXPECT_EQ(findProgram((second.path() / "plain").string(), env), second.path() / "plain");
    EXPECT_EQ(findProgram((first.path() / "plain").string(), env), std::nullopt);
    EXPECT_EQ(findProgram("absent", env), std::nullopt);
    EXPECT_EQ(findProgram("", env), std::nullopt);
}

TEST(RecentlyUsedTest, UsesAddUpPerApplicationWithTheirLatestDate) {
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="file:///home/u/a.txt" added="2025-06-01T10:00:00Z" modified="2025-06-01T10:00:00Z">
    <info><metadata owner="http://freedesktop.org"><bookmark:applications>
      <bookmark:application name="gedit" exec="&apos;gedit %u&apos;" modified="2025-06-01T10:00:00.5Z" count="3"/>
      <bookmark:application name="org.gnome.Evince" exec="&apos;/usr/bin/evince %u&apos;" timestamp="1748772000" count="1"/>
    </bookmark:applications></metadata></info>
  </bookmark>
  <bookmark href="file:///home/u/b.txt">
    <info><metadata owner="http://freedesktop.org"><bookmark:applications>
      <bookmark:application name="gedit" exec="&apos;gedit --new %u&apos;" modified="2025-06-30T08:00:00Z" count="2"/>
      <bookmark:application name="nodate" exec="x" count="9"/>
      <other:application xmlns:other="urn:other" name="stranger" modified="2025-06-30T08:00:00Z"/>
    </bookmark:applications></metadata></info>
  </bookmark>
  <bookmark href="file:///broken"><info><bookmark:application name="late" modified="2025-07-01T00:00:00Z" count="1"/>
)";
    auto seconds = [](const char* iso) {
        return double(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs)
                          .toMSecsSinceEpoch()) /
               1000.0;
    };
    auto uses = parseRecentlyUsed(xml);
    ASSERT_EQ(uses.size(), 3u);
    EXPECT_EQ(uses[0], (RecentApplicationUse{"gedit", "'gedit --new %u'",
                                             seconds("2025-06-30T08:00:00Z"), 5}));
    EXPECT_EQ(uses[1],
              (RecentApplicationUse{"org.gnome.Evince", "'/usr/bin/evince %u'", 1748772000.0, 1}));
    // Read up to the fault: the unterminated last bookmark still counts.
    EXPECT_EQ(uses[2].name, "late");
    EXPECT_EQ(recentProgramName("'/usr/bin/evince %u'"), "evince");
    EXPECT_EQ(recentProgramName("gedit --new %u"), "gedit");
    EXPECT_TRUE(parseRecentlyUsed("not xml at all").empty());
    EXPECT_TRUE(readRecentlyUsed("/nonexistent/recently-used.xbel").empty());
    EXPECT_EQ(recentlyUsedFile(environment({{"HOME", "/home/u"}})),
              fs::path("/home/u/.local/share/recently-used.xbel"));
    EXPECT_EQ(recentlyUsedFile(environment({{"XDG_DATA_HOME", "/d"}, {"HOME", "/home/u"}})),
              fs::path("/d/recently-used.xbel"));
}

TEST(DesktopEntryTest, FindsAnIconsPictureInTheThemeThenInPixmaps) {
    TempFolder home;
    TempFolder system;
    const auto env = environment(
        {{"XDG_DATA_HOME", home.path().string()}, {"XDG_DATA_DIRS", system.path().string()}});
    system.write("icons/hicolor/16x16/apps/editor.png", "png");
    system.write("icons/hicolor/64x64/apps/editor.png", "png");
    system.write("icons/hicolor/scalable/apps/drawing.svg", "<svg/>");
    system.write("pixmaps/drawing.xpm", "xpm");
    system.write("pixmaps/viewer.png", "png");
    home.write("icons/hicolor/48x48/apps/viewer.png", "png");
    system.write("icons/hicolor/48x48/apps/folder.png/x", "a folder, not a picture");

    struct Case {
        std::string icon;
        std::optional<fs::path> file;
    };
    const Case cases[] = {
        // The size nearest 64 first.
        {"editor", system.path() / "icons/hicolor/64x64/apps/editor.png"},
        // The user's data folder comes before the system's, and the theme before pixmaps.
        {"viewer", home.path() / "icons/hicolor/48x48/apps/viewer.png"},
        // An SVG is no picture the app reads: the pixmap stands in.
        {"drawing", system.path() / "pixmaps/drawing.xpm"},
        {(system.path() / "pixmaps/viewer.png").string(), system.path() / "pixmaps/viewer.png"},
        {(system.path() / "icons/hicolor/scalable/apps/drawing.svg").string(), std::nullopt},
        {"folder", std::nullopt},
        {"missing", std::nullopt},
        {"", std::nullopt},
        // A name never leads out of the theme's folders.
        {"../../../pixmaps/viewer", std::nullopt},
        {"..", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(iconFile(c.icon, env), c.file) << c.icon;
    }
}

TEST(DesktopEntryTest, OnlyARegularEntryFileOfBoundedSizeIsRead) {
    TempFolder dir;
    const std::string entry = "[Desktop Entry]\nType=Application\nName=A\n";
    dir.write("a.desktop", entry);
    dir.write("Upper.DESKTOP", entry);
    dir.write("a.txt", entry);
    dir.write("exact.desktop", std::string(maxDesktopEntryBytes, '#'));
    dir.write("big.desktop", std::string(maxDesktopEntryBytes + 1, '#'));
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.desktop").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.path() / "zero.desktop");
    fs::create_symlink(dir.path() / "a.desktop", dir.path() / "link.desktop");
    fs::create_directories(dir.path() / "folder.desktop");
    const struct {
        const char* name;
        bool read;
    } cases[] = {
        {"a.desktop", true},        {"Upper.DESKTOP", true}, {"link.desktop", true},
        {"exact.desktop", true},    {"a.txt", false},        {"big.desktop", false},
        {"pipe.desktop", false},    {"zero.desktop", false}, {"folder.desktop", false},
        {"missing.desktop", false},
    };
    for (const auto& c : cases) {
        const auto text = readDesktopEntryFile(dir.path() / c.name);
        EXPECT_EQ(text.has_value(), c.read) << c.name;
        if (text && std::string(c.name) != "exact.desktop") {
            EXPECT_EQ(*text, entry) << c.name;
        }
    }
}
