// main() of every test executable: programming errors throw so that tests can observe them,
// and every service starts from the test defaults.
#include <gtest/gtest.h>

#include "platform/runtime/Error.hpp"
#include "platform/testkit/TestDefaults.hpp"

int main(int argc, char** argv) {
    pf::setFatalThrows(true);
    pf::test::installTestDefaults();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
