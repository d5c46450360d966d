// Runs the composer view's tests (Qt Quick Test) on the real models, sending through the chat
// model linked to the stand-in host. QML reaches the test's tools through the singleton `Probe`
// of module ChatTest.

#include "Torvane/kit/AppStyle.h"
#include "tests/Torvane/chat/views/ChatViewsProbe.h"

#include <QApplication>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Torvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style.
    torvane::messages::useAppStyle();
    // A widgets application: the composer's file chooser is Qt's file dialog.
    QApplication app(argc, argv);
    chat_views_test::Setup setup;
    return quick_test_main_with_setup(argc, argv, "chat_views", TORVANE_VIEW_TESTS, &setup);
}

#include "moc_ChatViewsProbe.cpp"
