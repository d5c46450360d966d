// Runs the meeting views' tests (Qt Quick Test): the meeting page, the dock's meeting card and
// the meeting icon, on a real meetings model linked to the stand-in host.

#include "Torvane/kit/AppStyle.h"
#include "tests/Torvane/meetings/views/MeetingViewsProbe.h"

#include <QApplication>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Torvane_MeetingsPlugin)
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
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    meeting_views_test::Setup setup;
    setup.probe.restart(QStringLiteral("{}"));
    return quick_test_main_with_setup(argc, argv, "meeting_views", TORVANE_VIEW_TESTS, &setup);
}

#include "moc_MeetingViewsProbe.cpp"
