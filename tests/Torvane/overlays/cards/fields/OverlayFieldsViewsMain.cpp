// Runs the overlay fields' view tests (Qt Quick Test) on the real Home and runs models, linked to
// the stand-in host. QML reaches them through the singleton `Probe` of module OverlaysTest.

#include "Torvane/kit/AppStyle.h"
#include "tests/Torvane/overlays/cards/fields/OverlayFieldsProbe.h"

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
    overlay_fields_test::Setup setup;
    return quick_test_main_with_setup(argc, argv, "overlay_fields", TORVANE_VIEW_TESTS, &setup);
}

#include "moc_OverlayFieldsProbe.cpp"
