// Runs the versions pane's view tests (Qt Quick Test) on the real model, linked to the stand-in
// host. QML reaches them through the singleton `Probe` of module VersionsTest.

#include "Torvane/kit/AppStyle.h"
#include "tests/Torvane/settings/versions/views/VersionsViewsProbe.h"

#include <QApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QtQuickTest>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_SectionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_VersionsPlugin)

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style, and Qt Quick's software renderer.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    versions_views_test::Setup setup;
    const int failed =
        quick_test_main_with_setup(argc, argv, "versions_views", TORVANE_VIEW_TESTS, &setup);
    return failed != 0 ? failed : ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed();
}

#include "moc_VersionsViewsProbe.cpp"
