/*
 * Checks that the screen object and the platform info share one scale and one set of bounds: a
 * value written through either is read back through the other, so neither may hold a stale copy.
 */
#include <gtest/gtest.h>

#include "platform/runtime/PlatformInfo.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/ui/core/UIScreen.hpp"

namespace pf {
namespace {

TEST(UIScreenTest, screenAndPlatformInfoAreOneDevice) {
    UIScreen::main().setScale(3);
    UIScreen::main().setBounds({0, 0, 414, 896});
    EXPECT_EQ(PlatformInfo::current().scale, 3);
    EXPECT_EQ(PlatformInfo::current().screenBounds.width(), 414);

    PlatformInfo::current().scale = 2;
    PlatformInfo::current().screenBounds = {0, 0, 320, 568};
    EXPECT_EQ(UIScreen::main().scale(), 2);
    EXPECT_EQ(UIScreen::main().bounds().height(), 568);
}

}  // namespace
}  // namespace pf
