// Runs the Home window's view tests (Qt Quick Test) on the real Home model, linked to the
// stand-in host. QML reaches it through the singleton `Probe` of module HomeTest. The zoom and
// thread pane models store their values in a folder of this run's own.

#include "Torvane/kit/AppStyle.h"
#include "tests/Torvane/home/views/HomeViewsProbe.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Torvane_HomePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_RunsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style.
    torvane::messages::useAppStyle();
    QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", folder.filePath("config").toLocal8Bit());
    QGuiApplication app(argc, argv);
    home_views_test::Setup setup;
    return quick_test_main_with_setup(argc, argv, "home_views", TORVANE_VIEW_TESTS, &setup);
}

#include "moc_HomeViewsProbe.cpp"
