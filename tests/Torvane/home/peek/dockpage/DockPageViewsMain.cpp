// Runs the dock page view's tests (Qt Quick Test) on the Home and dock models linked to the
// stand-in host. QML reaches the test's tools through the singleton `Probe` of module
// DockPageTest.

#include "Torvane/kit/AppStyle.h"
#include "tests/Torvane/home/peek/dockpage/DockPageViewsProbe.h"

#include <QApplication>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Torvane_Home_PeekPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_HomePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_OverlaysPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style.
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    dock_page_views_test::Setup setup;
    return quick_test_main_with_setup(argc, argv, "dock_page_views", TORVANE_VIEW_TESTS, &setup);
}

#include "moc_DockPageViewsProbe.cpp"
