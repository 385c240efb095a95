// Debug assertions: checks of a host's configuration that must not stop the program.
//
// A failed debug assertion goes to a hook; the default hook writes the message with the
// caller's location as an error entry of the process's logger (whatever the framework's log
// switch says; the logger's level and sinks apply) and lets the program go on. A debug build
// of the framework prefixes it with "Debug assertion failed: ". Tests install a recording
// hook to observe them. Thread-safe.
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
