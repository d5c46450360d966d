// Runs the floating cards' view tests (Qt Quick Test): the detail card and its action rows.
#include "Torvane/kit/AppStyle.h"
#include "tests/support/WindowCursor.h"

#include <QApplication>
#include <QQmlEngine>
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

namespace overlay_views_test {

// What the tests read of the window beyond QML's reach.
class OverlayProbe : public QObject {
    Q_OBJECT

public:
    // The pointer's shape over the window of `item`, as the window last set it.
    Q_INVOKABLE int cursorShape(QQuickItem* item) const {
        return torvane::testing::windowCursorShape(item);
    }
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        qmlRegisterType<OverlayProbe>("OverlayTest", 1, 0, "OverlayProbe");
    }
};

} // namespace overlay_views_test

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style.
    torvane::messages::useAppStyle();
    // A widgets application: the libraries bring widgets in.
    QApplication app(argc, argv);
    overlay_views_test::Setup setup;
    return quick_test_main_with_setup(argc, argv, "overlay_views", TORVANE_VIEW_TESTS, &setup);
}

#include "OverlayViewsMain.moc"
