// The synced folders' "Add…" as a person uses its panel, on the synced-folders model linked to
// the stand-in host: several folders and files chosen at once are added together.

#include "Torvane/settings/sections/SyncedFoldersModel.h"
#include "tests/Torvane/settings/sections/SettingsHarness.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPushButton>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

using namespace torvane::settings;
using namespace torvane::settings::testing;
namespace fs = std::filesystem;

namespace {

QFileDialog* openPanel() {
    for (auto* widget : QApplication::topLevelWidgets()) {
        if (auto* panel = qobject_cast<QFileDialog*>(widget); panel && panel->isVisible()) {
            return panel;
        }
    }
    return nullptr;
}

TEST(SyncedFolderChooserTest, AddChoosesSeveralFoldersAndFilesAtOnce) {
    SettingsHarness h;
    auto& model = *h.folders;
    await(model.load());
    const fs::path place = fs::canonical(h.root()) / "place";
    fs::create_directories(place / "Reports");
    fs::create_directories(place / "Photos");
    std::ofstream(place / "notes.txt") << "x";

    model.chooseToAdd();
    QFileDialog* panel = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (panel = openPanel()) != nullptr; }));
    EXPECT_TRUE(model.isChoosing());
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Add");
    panel->setDirectory(QString::fromStdString(place.string()));
    auto* list = panel->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_TRUE(list);
    auto* files = qobject_cast<QFileSystemModel*>(list->model());
    ASSERT_TRUE(files);
    const auto row = [&](const char* name) {
        return files->index(QString::fromStdString((place / name).string()));
    };
    // The panel lists the folder once it has read it.
    ASSERT_TRUE(spinUntil([&] {
        return files->rowCount(files->index(QString::fromStdString(place.string()))) == 3;
    }));

    // Two folders and a file, picked with Ctrl as a person does.
    auto* selection = list->selectionModel();
    for (const char* name : {"Reports", "Photos", "notes.txt"}) {
        selection->select(row(name), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    auto* add = panel->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                    ->button(QDialogButtonBox::Open);
    ASSERT_TRUE(add);
    ASSERT_TRUE(spinUntil([&] { return add->isEnabled(); })) << "Add stays disabled";
    add->click();

    ASSERT_TRUE(h.waitFor("syncedFolders.add", 1));
    const auto requests = h.requests("syncedFolders.add");
    std::vector<std::string> sent;
    for (const auto& p : requests[0].at("params").at("paths").as_array()) {
        sent.emplace_back(p.as_string());
    }
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent,
              (std::vector<std::string>{(place / "Photos").string(), (place / "Reports").string(),
                                        (place / "notes.txt").string()}));
    EXPECT_TRUE(spinUntil([&] { return !model.isChoosing(); }));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
