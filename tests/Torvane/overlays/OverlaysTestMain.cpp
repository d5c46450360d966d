// Runs the overlays' tests with a GUI application object: the overlay fonts need one, and the
// models' harnesses take the application that is there.
#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
