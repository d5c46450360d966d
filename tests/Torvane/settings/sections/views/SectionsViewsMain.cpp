// Runs the settings sections' view tests (Qt Quick Test) on the real models, linked to the
// stand-in host. QML reaches them through the singleton `Probe` of module SectionsTest.

#include "Torvane/kit/AppStyle.h"
#include "tests/Torvane/settings/sections/views/SectionsViewsProbe.h"

#include <QApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>
#include <boost/json.hpp>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_SectionsPlugin)

// Outside the header: moc reads no raw strings.
void sections_views_test::Probe::showPhone(const QString& snapshot) {
    if (snapshot.isEmpty()) {
        phone_.show(std::nullopt);
        return;
    }
    phone_.show(torvane::contracts::decode<torvane::contracts::PhoneSnapshot>(
        boost::json::parse(snapshot.toStdString())));
}

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style.
    torvane::messages::useAppStyle();
    // Widgets: the open panel of "Add…" is Qt's own file dialog.
    QApplication app(argc, argv);
    sections_views_test::Setup setup;
    const int failed =
        quick_test_main_with_setup(argc, argv, "sections_views", TORVANE_VIEW_TESTS, &setup);
    return failed != 0 ? failed : ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed();
}

#include "moc_SectionsViewsProbe.cpp"
