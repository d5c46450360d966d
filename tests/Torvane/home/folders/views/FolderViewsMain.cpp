// Runs the folder views' tests (Qt Quick Test) on the Home and folder models linked to the
// stand-in host. QML reaches the test's tools through the singleton `Probe` of module
// FolderViewsTest.

#include "Torvane/kit/AppStyle.h"
#include "tests/Torvane/home/folders/views/FolderViewsProbe.h"

#include <QApplication>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Torvane_Home_FoldersPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_HomePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_DemosPlugin)

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style.
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    folder_views_test::Setup setup;
    return quick_test_main_with_setup(argc, argv, "folder_views", TORVANE_VIEW_TESTS, &setup);
}

#include "moc_FolderViewsProbe.cpp"
