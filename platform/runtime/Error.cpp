/*
 * Ends a broken contract by throwing or aborting, depending on one process-wide flag, atomic so
 * that threads can switch and read it concurrently.
 */
#include "platform/runtime/Error.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace pf {

namespace {
std::atomic<bool> g_fatalThrows{false};
}

void setFatalThrows(bool throws) {
    g_fatalThrows = throws;
}
bool fatalThrows() {
    return g_fatalThrows;
}

void fatal(const std::string& message) {
    if (g_fatalThrows) {
        throw ProgrammingError(message);
    }
    std::fprintf(stderr, "Fatal error: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace pf
