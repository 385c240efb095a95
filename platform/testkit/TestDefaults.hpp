// Process-wide settings every test executable starts with; called once by main().
//
// They make each test start from the same state: the logger's gate closes again whenever
// the service context is reset. Later settings for other services are added here too.
#pragma once

namespace pf::test {

void installTestDefaults();

}  // namespace pf::test
