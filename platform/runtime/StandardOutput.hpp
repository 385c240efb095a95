// The former names of the trace functions (Trace.hpp), kept for code written before them.
// Despite the names, nothing goes to standard output.
#pragma once

#include "platform/runtime/Trace.hpp"

namespace pf {

inline void stdoutLine(std::string_view text,
                       std::source_location location = std::source_location::current()) {
    trace(text, LogLevel::Debug, location);
}

using StdoutRedirect = TraceRedirect;
inline StdoutRedirect setStdoutRedirect(StdoutRedirect redirect) {
    return setTraceRedirect(std::move(redirect));
}

}  // namespace pf
