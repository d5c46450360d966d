// The XDG autostart entry that opens the app at login, in a folder of the test's own.

#include "platform/loginitem/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using torvane::platform::AutostartLoginItem;
using torvane::platform::LoginItemError;

namespace {

std::string read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

} // namespace

TEST(AutostartLoginItem, RegistersAnEntryThatRunsTheProgramAndRemovesIt) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("config/autostart"); // made on first use
    AutostartLoginItem item(folder, "/opt/Torvane/bin/Torvane", "Torvane");
    EXPECT_FALSE(item.isRegistered());

    item.registerApp();
    EXPECT_TRUE(item.isRegistered());
    EXPECT_EQ(item.entryPath(), folder + "/torvane.desktop");
    EXPECT_EQ(read(item.entryPath()), "[Desktop Entry]\n"
                                      "Type=Application\n"
                                      "Name=Torvane\n"
                                      "Exec=\"/opt/Torvane/bin/Torvane\" --autostart\n"
                                      "X-GNOME-Autostart-enabled=true\n");
    item.registerApp(); // again: the same entry
    EXPECT_TRUE(item.isRegistered());

    item.unregisterApp();
    EXPECT_FALSE(item.isRegistered());
    item.unregisterApp(); // nothing left to remove
}

TEST(AutostartLoginItem, QuotesEveryCharacterAnExecLineReserves) {
    struct Case {
        const char* program;
        const char* exec;
    };
    for (const auto& c : std::vector<Case>{
             {"/home/ada/My Apps/Torvane", R"(Exec="/home/ada/My Apps/Torvane")"},
             {R"(/tmp/a"b`c$d)", R"(Exec="/tmp/a\\"b\\`c\\$d")"},
             {R"(/tmp/back\slash)", R"(Exec="/tmp/back\\\\slash")"},
             {"/tmp/100%/Torvane", R"(Exec="/tmp/100%%/Torvane")"},
         }) {
        AutostartLoginItem item("/nowhere", c.program, "Torvane");
        const std::string text = item.entryText();
        EXPECT_NE(text.find(std::string(c.exec) + " --autostart\n"), std::string::npos)
            << c.program << "\n"
            << text;
    }
}

TEST(AutostartLoginItem, RefusesWhatAnEntryCannotHoldOrAFolderItCannotWrite) {
    QTemporaryDir dir;
    try {
        AutostartLoginItem("/nowhere", "/tmp/two\nlines", "Torvane").registerApp();
        ADD_FAILURE() << "registered";
    } catch (const LoginItemError& e) {
        EXPECT_STREQ(e.what(), "The app's path cannot be written into a login entry.");
    }
    QFile blocker(dir.filePath("autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    try {
        AutostartLoginItem(dir.filePath("autostart"), "/opt/Torvane", "Torvane").registerApp();
        ADD_FAILURE() << "registered";
    } catch (const LoginItemError& e) {
        EXPECT_EQ(std::string(e.what()), "The autostart folder " +
                                             dir.filePath("autostart").toStdString() +
                                             " could not be created.");
    }
}
