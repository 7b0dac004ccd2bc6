#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

// Every test program gets a QApplication, so widget tests and plain tests
// share one main. No display is needed.
int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
