// A small runtime demo until the example host exists: plays a few timed lines on the real-time
// main loop.
#include <cstdio>

#include "platform/runtime/MainLoop.hpp"

int main() {
    pf::RealTimeDriver driver;
    const char* lines[] = {"Hello!", "This framework plays scripted conversations.", "Goodbye."};
    double at = 0;
    for (const char* line : lines) {
        at += 0.3;
        pf::postAfter(at, [line] { std::printf("bot: %s\n", line); });
    }
    pf::postAfter(at + 0.1, [&driver] { driver.quit(); });
    driver.run();
    return 0;
}
