// The warning and error lines a test captured, for the engine's tests.
#pragma once

#include <string>
#include <vector>

#include "platform/testkit/CaptureSinks.hpp"

namespace engine_test {

// The messages of the captured entries at warning level or above, in the order logged.
inline std::vector<std::string> warningsLogged(const pf::test::LogCapture& logs) {
    std::vector<std::string> found;
    for (const pf::LogEntry& entry : logs.entries()) {
        if (entry.level >= pf::LogLevel::Warning) {
            found.push_back(entry.message);
        }
    }
    return found;
}

}  // namespace engine_test
