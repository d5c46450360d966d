// Runs the dock rail's view tests (Qt Quick Test) on a real dock model over the Home of the
// stand-in host's link. QML reaches it through the singleton `Probe` of module RailTest.

#include "Torvane/kit/AppStyle.h"
#include "tests/Torvane/overlays/dock/rail/RailProbe.h"

#include <QApplication>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Torvane_OverlaysPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_HomePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_RunsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SuggestionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_PermissionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SharingPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style.
    torvane::messages::useAppStyle();
    // A widgets application, as the overlays' other tests: the libraries bring widgets in.
    QApplication app(argc, argv);
    rail_test::Setup setup;
    return quick_test_main_with_setup(argc, argv, "dock_rail", TORVANE_VIEW_TESTS, &setup);
}

#include "moc_RailProbe.cpp"
