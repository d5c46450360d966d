// Runs the experiments page's view tests (Qt Quick Test) on a real session linked to the
// stand-in host. QML reaches it through the singleton `Probe` of module ExperimentsTest.

#include "Torvane/kit/AppStyle.h"
#include "tests/Torvane/settings/experiments/views/ExperimentsViewsProbe.h"

#include <QApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QtQuickTest>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_InSituPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_ExperimentsPlugin)

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style, and Qt Quick's software renderer.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    experiments_views_test::Setup setup;
    const int failed =
        quick_test_main_with_setup(argc, argv, "experiments_views", TORVANE_VIEW_TESTS, &setup);
    return failed != 0 ? failed : ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed();
}

#include "moc_ExperimentsViewsProbe.cpp" // NOLINT(bugprone-suspicious-include)
