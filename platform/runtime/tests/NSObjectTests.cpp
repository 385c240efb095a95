/*
 * Checks that an object seen through a base pointer reports its most derived type, without the
 * namespace.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/runtime/NSObject.hpp"

namespace pf {
namespace {

struct Base : NSObject {};
struct Derived : Base {};

TEST(NSObject, classNameIsTheUnqualifiedDynamicType) {
    std::unique_ptr<NSObject> base = std::make_unique<Base>();
    std::unique_ptr<NSObject> derived = std::make_unique<Derived>();
    EXPECT_EQ(base->className(), "Base");
    EXPECT_EQ(derived->className(), "Derived");
}

TEST(NSObject, templateArgumentsKeepTheirNamespaces) {
    // Only the outer std:: goes; the one inside the template argument stays.
    EXPECT_EQ(unqualifiedTypeName(typeid(std::vector<int>)), "vector<int, std::allocator<int> >");
    EXPECT_EQ(unqualifiedTypeName(typeid(int)), "int");
}

}  // namespace
}  // namespace pf
