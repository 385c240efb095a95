// Process-wide settings every test executable starts with; called once by main().
//
// They are applied at start-up and again after every reset of the service context, so that
// each test starts from the same state: the log gate closed, dates on the virtual clock
// (Clock::kDefaultVirtualEpoch plus the main loop's time), the locale "en_US" (preferred
// language "en-US"), the time zone UTC, and a fresh temporary sandbox.
#pragma once

namespace pf::test {

void installTestDefaults();

}  // namespace pf::test
