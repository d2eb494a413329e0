// The main() of plain tests: the test environment, then every GoogleTest test.

#include <gtest/gtest.h>

#include "tests/support/testsupport.h"

int main(int argc, char** argv) {
    tavrin::test::prepareTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
