// Debug assertions: checks of a host's configuration that must not stop the program.
//
// A failed debug assertion goes to a hook; the default hook prints the message and the
// location to standard error and lets the program go on. Tests install a recording hook to
// observe them. Thread-safe.
#pragma once

#include <functional>
#include <source_location>
#include <string_view>

namespace pf {

using DebugAssertionHook =
    std::function<void(std::string_view message, const std::source_location& location)>;

// Calls the hook with `message` unless `condition` holds.
void debugAssert(bool condition, std::string_view message,
                 std::source_location location = std::source_location::current());
void debugAssertionFailure(std::string_view message,
                           std::source_location location = std::source_location::current());

// Installs a hook (an empty function restores the default); returns the previous one.
DebugAssertionHook setDebugAssertionHook(DebugAssertionHook hook);

}  // namespace pf
