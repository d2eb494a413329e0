// The main() of widget tests: a QApplication on the offscreen platform, motion compression off as
// in the programs, the last-window-closed quit off, then every GoogleTest test.

#include <QApplication>
#include <gtest/gtest.h>

#include "tests/support/testsupport.h"

int main(int argc, char** argv) {
    tavrin::test::prepareTestEnvironment();
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, false);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
