// Runs the overlay fields' view tests (Qt Quick Test) on the real Home and runs models, linked to
// the stand-in host. QML reaches them through the singleton `Probe` of module OverlaysTest.

#include "tests/Torvane/overlays/views/OverlayViewsProbe.h"

#include <QApplication>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Torvane_OverlaysPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_HomePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_RunsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)

int main(int argc, char** argv) {
    // A widgets application, as the overlays' other tests: the libraries bring widgets in.
    QApplication app(argc, argv);
    overlay_views_test::Setup setup;
    return quick_test_main_with_setup(argc, argv, "overlay_views", TORVANE_VIEW_TESTS, &setup);
}

#include "moc_OverlayViewsProbe.cpp"
