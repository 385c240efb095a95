#include <gtest/gtest.h>

#include "DORavuZuzodad/values/NFBSimpleObject.hpp"

namespace {

TEST(NFBSimpleObject, anItemMadeFromAnIdAloneHasNoOtherFieldAndNoImage) {
    NFBSimpleObject item("a");
    EXPECT_EQ(item.id, "a");
    EXPECT_FALSE(item.title || item.subtitle || item.image || item.imageUrl || item.nfbAccessibilityId);
    EXPECT_FALSE(item.associatedObject.has_value());
    EXPECT_FALSE(item.hasImage());
}

TEST(NFBSimpleObject, anImageAddressAloneCountsAsAnImage) {
    NFBSimpleObject byUrl("a", std::nullopt, std::nullopt, std::nullopt, pf::Url::parse("https://x/y.png"));
    EXPECT_TRUE(byUrl.hasImage());
    NFBSimpleObject byImage("b", std::nullopt, std::nullopt, pf::UIImage());
    EXPECT_TRUE(byImage.hasImage());
}

}  // namespace
