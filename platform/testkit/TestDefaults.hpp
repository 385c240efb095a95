// Process-wide settings every test executable starts with; called once by main().
//
// They are applied at start-up and again after every reset of the service context, so that
// each test starts from the same state: the log gate closed, the log level verbose, dates on the virtual
// clock (Clock::kDefaultVirtualEpoch plus the main loop's time), the locale "en_US" (preferred language
// "en-US"), the time zone UTC, a fresh temporary sandbox (made at its first use), and user defaults kept in
// memory (a test of the files sets a FileDefaultsBackend itself). Dispatch queues are manual queues that run
// only when the test drains them. File writes are not flushed to the disk. Trace lines that no capture of the
// test collects are dropped.
#pragma once

namespace pf::test {

void installTestDefaults();

}  // namespace pf::test
