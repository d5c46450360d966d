// Runs the Home item detail card's view tests (Qt Quick Test) on the real Home model, linked to
// the stand-in host, with a host of the tests' own. QML reaches them through the singleton
// `Probe` of module HomeItemTest.

#include "Torvane/kit/AppStyle.h"
#include "tests/Torvane/overlays/cards/homeitem/HomeItemDetailProbe.h"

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
    home_item_test::Setup setup;
    return quick_test_main_with_setup(argc, argv, "home_item_detail", TORVANE_VIEW_TESTS, &setup);
}

#include "moc_HomeItemDetailProbe.cpp"
