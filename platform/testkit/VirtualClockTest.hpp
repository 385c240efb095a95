// Base fixture of tests that touch the main loop or singletons. Its first member puts the
// main loop into virtual time at zero; tear-down drains nothing and resets every singleton,
// so no state leaks into the next test.
#pragma once

#include <gtest/gtest.h>

#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace pf::test {

class VirtualClockTest : public ::testing::Test {
protected:
    VirtualClock clock;

    ~VirtualClockTest() override {
        ServiceContext::current().reset();
        MainLoop::shared().reset(MainLoop::Clock::Virtual);
    }
};

}  // namespace pf::test
