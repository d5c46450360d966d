// Runs the session's tests with a GUI application, as the app has one: the dock the session makes
// measures its labels in the theme's fonts, and the dock's keys read the pointer.
#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
