// Runs the question card's, the answer input's, the setup panel's and the artifact view's tests (Qt
// Quick Test) on the real models, linked to the stand-in host. QML reaches them through the
// singleton `Probe` of module RunsTest.

#include "Torvane/kit/AppStyle.h"
#include "tests/Torvane/runs/views/RunsViewsProbe.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Torvane_RunsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style.
    torvane::messages::useAppStyle();
    // The artifact view's pages are web views, whose engine starts with the first page, after
    // the application object, as in the app.
    torvane::runs::ArtifactPages::chooseRenderer();
    QGuiApplication app(argc, argv);
    runs_views_test::Setup setup;
    return quick_test_main_with_setup(argc, argv, "runs_views", TORVANE_VIEW_TESTS, &setup);
}

#include "moc_RunsViewsProbe.cpp"
