// main() of every test executable: programming errors throw so that tests can observe them,
// and every service starts from the test defaults. Fixtures are read from the source tree
// (MERROW_SOURCE_DIR, by default the tree this test was built from), so a test binary runs
// from any directory.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/runtime/Error.hpp"
#include "platform/testkit/TestDefaults.hpp"

int main(int argc, char** argv) {
    setenv("MERROW_SOURCE_DIR", MERROW_TEST_SOURCE_DIR, 0);
    pf::setFatalThrows(true);
    pf::test::installTestDefaults();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
