// main() of every test executable: programming errors throw so that tests can observe them.
#include <gtest/gtest.h>

#include "platform/runtime/Error.hpp"

int main(int argc, char** argv) {
    pf::setFatalThrows(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
