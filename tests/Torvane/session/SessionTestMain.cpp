// Runs the session's tests with a GUI application, as the app has one: the dock the session makes
// measures its labels in the theme's fonts, and the dock's keys read the pointer. Its windows
// draw in software, as the app's do: an OpenGL context would load Mesa's driver, whose leftover
// block the leak check reports once the driver is unloaded.
#include <QGuiApplication>
#include <QQuickWindow>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
