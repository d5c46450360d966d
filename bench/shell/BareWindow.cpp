// The floors of the app's memory and rest benchmarks: a bare Qt Quick window of one Text, drawn
// as the app draws its views (Qt Quick's software renderer). Built with TORVANE_WITH_APP_PARTS
// (torvane-bare-window-with-parts) the window also carries the parts every session of the app
// must have, as the app makes them: a Qt Widgets application, a status icon with its menu, and
// a Qt Quick Controls menu bar over the Text; the bare one links none of them. Started with
// --moving, the bare window also glides a small square to and fro for as long as it runs: the
// floor of what Qt itself costs for each frame of an animation. It says "first frame" once the
// window has drawn, answers the line "frames" with "frames N", the frames it has swapped so far,
// and quits when its input ends or on SIGTERM.

#include <QByteArray>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <string>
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

// Put into the bare window with --moving: a square the size of the tour's pointer gliding to
// and fro.
[[maybe_unused]] constexpr const char* glidingSquare = R"(
    Rectangle {
        width: 19
        height: 19
        y: 120
        color: "black"
        SequentialAnimation on x {
            loops: Animation.Infinite
            NumberAnimation { from: 100; to: 700; duration: 1000; easing.type: Easing.InOutCubic }
            NumberAnimation { from: 700; to: 100; duration: 1000; easing.type: Easing.InOutCubic }
        }
    }
)";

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
    const QByteArray view = windowWithMenuBar;
#else
    QGuiApplication app(argc, argv);
    QByteArray view = bareWindow;
    if (QCoreApplication::arguments().contains(QStringLiteral("--moving"))) {
        view.insert(view.lastIndexOf('}'), glidingSquare);
    }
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
    long frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&frames] {
        if (++frames == 1) {
            std::printf("first frame\n");
            std::fflush(stdout);
        }
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string line;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) <= 0) {
            QCoreApplication::quit();
        } else if (byte != '\n') {
            line += byte;
        } else {
            if (line == "frames") {
                std::printf("frames %ld\n", frames);
                std::fflush(stdout);
            }
            line.clear();
        }
    });
    return QGuiApplication::exec();
}
