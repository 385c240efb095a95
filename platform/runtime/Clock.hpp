// Wall-clock time: seconds since 1970-01-01 UTC, what the framework's dates are made of.
//
// Three sources, chosen per service context:
// - system: the real time of day (the default);
// - virtual: a fixed epoch plus the main loop's time, so that dates move only when a test
//   moves the virtual clock;
// - stepping: each read returns the previous one plus a fixed step (a step of 0 freezes time).
// Reads are thread-safe.
#pragma once

namespace pf {

class Clock {
public:
    // 2021-01-01T00:00:00Z, the virtual clock's default epoch.
    static constexpr double kDefaultVirtualEpoch = 1609459200.0;

    static double now();

    static void useSystemTime();
    static void useVirtualTime(double epoch = kDefaultVirtualEpoch);
    static void useSteppingTime(double start, double step);
};

}  // namespace pf
