// A check for the error texts and log lines that quote outside data (a bot file, a server's
// answer, an imported document): whatever the data holds, such a text is one short line of valid
// UTF-8, and it shows the data as the excerpt the test expects. Header-only; any thread.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/runtime/Json.hpp"

namespace pf::test {

inline ::testing::AssertionResult isShortLineQuoting(const std::string& text, const std::string& quoted,
                                                     std::size_t maxBytes = 300) {
    const std::string shown = text.substr(0, maxBytes);
    if (!pf::isValidUtf8(text)) {
        return ::testing::AssertionFailure() << "not valid UTF-8";
    }
    if (text.size() >= maxBytes) {
        return ::testing::AssertionFailure() << text.size() << " bytes: " << shown;
    }
    if (text.find('\n') != std::string::npos) {
        return ::testing::AssertionFailure() << "more than one line: " << shown;
    }
    if (text.find(quoted) == std::string::npos) {
        return ::testing::AssertionFailure() << "no " << quoted << " in: " << shown;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace pf::test
