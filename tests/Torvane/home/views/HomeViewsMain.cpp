// Runs the Home window's view tests (Qt Quick Test): the split view's panes and divider, the zoom
// badge and the empty state, on the process's own zoom and thread pane models, whose stored
// values go to a folder of this run's own.

#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QtQuickTest>
#include <vector>

Q_IMPORT_QML_PLUGIN(Torvane_HomePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)

int main(int argc, char** argv) {
    QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", folder.filePath("config").toLocal8Bit());
    QGuiApplication app(argc, argv);
    // The app's modules are compiled in, under the resource import path.
    std::vector<char*> args(argv, argv + argc);
    char importFlag[] = "-import";
    char importPath[] = "qrc:/qt/qml";
    args.push_back(importFlag);
    args.push_back(importPath);
    return quick_test_main(int(args.size()), args.data(), "home_views", TORVANE_VIEW_TESTS);
}
