// The floor of the app's memory benchmark: a bare Qt Quick window of one Text, drawn as the app
// draws its views (Qt Quick's software renderer). It says "first frame" once the window has
// drawn, and quits when its input ends or on SIGTERM.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    QGuiApplication app(argc, argv);
    std::signal(SIGTERM, [](int) { std::_Exit(0); });
    QQmlApplicationEngine engine;
    engine.loadData(R"(import QtQuick
Window {
    width: 920
    height: 596
    visible: true
    title: "Bare"
    Text { anchors.centerIn: parent; text: "Sign in with Google" }
})");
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
