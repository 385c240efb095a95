// Where log entries go. A sink may be called from any thread; implementations lock what
// they keep. The logger shares ownership of its sinks.
#pragma once

#include "platform/runtime/LogEntry.hpp"

namespace pf {

class LogSink {
public:
    virtual ~LogSink();
    virtual void write(const LogEntry& entry) = 0;
};

}  // namespace pf
