/*
 * Checks a value holder that calls its observers with the old and the new value on being set. An
 * observation lasts as long as its token, and either the token or the value may go first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/Observable.hpp"

namespace pf {
namespace {

TEST(Observable, handlerGetsOldAndNewAfterEachSetWithoutAnInitialCall) {
    Observable<bool> highlighted(false);
    std::vector<std::pair<bool, bool>> seen;
    auto token =
        highlighted.observe([&](bool oldValue, bool newValue) { seen.emplace_back(oldValue, newValue); });
    EXPECT_TRUE(seen.empty());
    highlighted = true;
    // Setting an equal value still notifies, which gives the {true, true} pair; handlers that care
    // about real changes must compare the two themselves.
    highlighted.set(true);
    highlighted.set(false);
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{false, true}, {true, true}, {true, false}}));
    EXPECT_FALSE(highlighted.get());
}

TEST(Observable, destroyedTokenStopsTheObservation) {
    Observable<int> value(0);
    int calls = 0;
    {
        auto token = value.observe([&](int, int) { ++calls; });
        value = 1;
    }
    value = 2;
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(value.observerCount(), 0u);
}

TEST(Observable, handlerRemovedDuringNotificationIsNotCalled) {
    Observable<std::string> title;
    std::vector<std::string> calls;
    ObservationToken second;
    // The second handler is registered when the set begins, yet ending its token from the first
    // one keeps it from being called.
    auto first = title.observe([&](const std::string&, const std::string&) {
        calls.push_back("first");
        second.invalidate();
    });
    second = title.observe([&](const std::string&, const std::string&) { calls.push_back("second"); });
    title = "x";
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
}

TEST(Observable, tokenMayOutliveTheValue) {
    ObservationToken token;
    {
        Observable<int> value(1);
        token = value.observe([](int, int) {});
        EXPECT_TRUE(token.isActive());
    }
    // The value's destruction has made the token inactive, and invalidating it afterwards must
    // still be harmless.
    EXPECT_FALSE(token.isActive());
    token.invalidate();
}

}  // namespace
}  // namespace pf
