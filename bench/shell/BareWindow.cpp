// The floors of the app's memory and rest benchmarks: a bare Qt Quick window of one Text, drawn
// as the app draws its views (Qt Quick's software renderer). Built with TORVANE_WITH_APP_PARTS
// (torvane-bare-window-with-parts) the window also carries the parts every session of the app
// must have, as the app makes them: a Qt Widgets application, a status icon with its menu, and
// a Qt Quick Controls menu bar over the Text; the bare one links none of them. It says "first
// frame" once the window has drawn, and quits when its input ends or on SIGTERM.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>
#ifdef TORVANE_WITH_APP_PARTS
#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#endif

namespace {

[[maybe_unused]] constexpr const char* bareWindow = R"(import QtQuick
Window {
    width: 920
    height: 596
    visible: true
    title: "Bare"
    Text { anchors.centerIn: parent; text: "Sign in with Google" }
})";

[[maybe_unused]] constexpr const char* windowWithMenuBar = R"(import QtQuick
import QtQuick.Controls
ApplicationWindow {
    width: 920
    height: 596
    visible: true
    title: "Bare"
    menuBar: MenuBar {
        Menu {
            title: "Torvane"
            Action { text: "Settings…"; shortcut: "Ctrl+," }
            MenuSeparator {}
            Action { text: "Quit Torvane"; shortcut: "Ctrl+Q" }
        }
        Menu {
            title: "Edit"
            Action { text: "Copy"; shortcut: StandardKey.Copy }
            Action { text: "Paste"; shortcut: StandardKey.Paste }
        }
    }
    Text { anchors.centerIn: parent; text: "Sign in with Google" }
})";

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
#ifdef TORVANE_WITH_APP_PARTS
    QApplication app(argc, argv);
    QMenu menu;
    menu.addAction(QStringLiteral("Open Torvane"));
    menu.addAction(QStringLiteral("Record Meeting"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Quit Torvane"));
    QPixmap mark(22, 22);
    mark.fill(Qt::black);
    QSystemTrayIcon tray{QIcon(mark)};
    tray.setContextMenu(&menu);
    tray.show();
    const char* view = windowWithMenuBar;
#else
    QGuiApplication app(argc, argv);
    const char* view = bareWindow;
#endif
    std::signal(SIGTERM, [](int) { std::_Exit(0); });
    QQmlApplicationEngine engine;
    engine.loadData(view);
    auto* window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(engine.rootObjects().front());
    if (!window) {
        std::fprintf(stderr, "bare window: the window could not be made\n");
        return 1;
    }
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(window, &QQuickWindow::frameSwapped, [once] {
        QObject::disconnect(*once);
        std::printf("first frame\n");
        std::fflush(stdout);
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) <= 0) {
            QCoreApplication::quit();
        }
    });
    return QGuiApplication::exec();
}
