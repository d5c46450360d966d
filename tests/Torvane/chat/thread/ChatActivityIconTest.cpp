// The app icon of an activity step: found by desktop-entry id, by a running app's name, or by an
// entry file in the applications folders, with the icon from the theme; the symbol otherwise.

#include "Torvane/chat/ChatActivityIcon.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

using namespace torvane::chat;
namespace desktopapps = torvane::platform::desktopapps;
namespace xdg = torvane::platform::xdg;
namespace fs = std::filesystem;

namespace {

class ChatActivityIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path().toStdString();
        environment_ = [root = root_](const std::string& name) -> std::optional<std::string> {
            if (name == "XDG_DATA_HOME") {
                return root + "/home";
            }
            if (name == "XDG_DATA_DIRS") {
                return root + "/system";
            }
            return std::nullopt;
        };
        // The editor is installed with a themed icon; the viewer's entry is in the system folder
        // only; the notes app has an entry without an icon.
        entry("home", "org.example.Editor", "Editor", "accessories-text-editor");
        entry("system", "viewer", "Viewer", "image-viewer");
        entry("system", "notes", "Notes", std::nullopt);
        icon("accessories-text-editor");
        icon("image-viewer");
        fs::create_directories(root_ + "/bin");
        std::ofstream(root_ + "/bin/tool") << "#!/bin/sh\n";
        desktop_.setInstalled(
            xdg::scanApplications(xdg::applicationFolders(environment_), environment_));
    }

    void entry(const std::string& where, const std::string& id, const std::string& name,
               const std::optional<std::string>& iconName) {
        const auto folder = root_ + "/" + where + "/applications";
        fs::create_directories(folder);
        std::ofstream out(folder + "/" + id + ".desktop");
        out << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=/bin/true\n";
        if (iconName) {
            out << "Icon=" << *iconName << "\n";
        }
    }
    void icon(const std::string& name) {
        const auto folder = root_ + "/system/icons/hicolor/48x48/apps";
        fs::create_directories(folder);
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(QString::fromStdString(folder + "/" + name + ".png")));
    }
    std::optional<std::string> iconName(const std::optional<std::string>& app) {
        auto file = ChatActivityIcons::iconFile(app, &desktop_, environment_);
        return file ? std::optional(file->stem().string()) : std::nullopt;
    }

    QTemporaryDir dir_;
    std::string root_;
    xdg::EnvironmentReader environment_;
    desktopapps::SimulatedDesktopApps desktop_;
};

} // namespace

TEST_F(ChatActivityIconTest, FindsTheAppsIconOrLeavesTheSymbol) {
    desktopapps::RunningProcess running;
    running.pid = 42;
    running.windowClasses = {"viewer", "Viewer"};
    desktop_.setProcesses({running});
    struct Case {
        const char* name;
        std::optional<std::string> app;
        std::optional<std::string> icon;
    };
    const std::vector<Case> cases = {
        {"absent", std::nullopt, std::nullopt},
        {"a desktop-entry id", "org.example.Editor", "accessories-text-editor"},
        {"a running app's name, any case", "VIEWER", "image-viewer"},
        {"an entry file's name", "notes", std::nullopt},
        {"a name with the ending already", "org.example.Editor.desktop", "accessories-text-editor"},
        {"an unknown app", "Nowhere", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(iconName(c.app), c.icon);
    }
}

TEST_F(ChatActivityIconTest, AbsolutePathsCountOnlyWhenTheyAreDesktopEntries) {
    EXPECT_EQ(iconName(root_ + "/system/applications/viewer.desktop"), "image-viewer");
    EXPECT_EQ(iconName(root_ + "/bin/tool"), std::nullopt);
    EXPECT_EQ(iconName(root_ + "/missing.desktop"), std::nullopt);
}

TEST_F(ChatActivityIconTest, RunningAppWithoutEntryStopsTheSearchOfRunningApps) {
    desktopapps::RunningProcess anonymous;
    anonymous.pid = 7;
    anonymous.accessibleName = "Viewer";
    desktopapps::RunningProcess real;
    real.pid = 8;
    real.windowClasses = {"viewer"};
    desktop_.setProcesses({anonymous, real});
    // The first running "Viewer" has no entry; the entry file by that name decides instead, and
    // there is no "Viewer.desktop", only "viewer.desktop".
    EXPECT_EQ(iconName("Viewer"), std::nullopt);
    EXPECT_EQ(iconName("viewer"), "image-viewer");
}

TEST_F(ChatActivityIconTest, SourceClearsAndLooksAgainWhenTheAppChanges) {
    ChatActivityIconSource::setDesktop(
        std::shared_ptr<const desktopapps::DesktopApps>(&desktop_, [](auto*) {}), environment_);
    ChatActivityIconSource source;
    QSignalSpy changed(&source, &ChatActivityIconSource::sourceChanged);
    source.setApp(QStringLiteral("org.example.Editor"));
    EXPECT_TRUE(source.source().toLocalFile().endsWith("accessories-text-editor.png"));
    source.setApp(QStringLiteral("Nowhere"));
    EXPECT_TRUE(source.source().isEmpty());
    EXPECT_EQ(changed.count(), 2);
    ChatActivityIconSource::setDesktop(nullptr, environment_);
}
