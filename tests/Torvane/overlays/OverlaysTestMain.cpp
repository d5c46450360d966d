// Runs the overlays' tests with an application object: the overlay fonts need one, and the
// models' harnesses take the application that is there. A widgets application, because the
// libraries bring in widgets and QTest's mouse events then take the application for one.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
