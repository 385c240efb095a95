/*
 * Writes a line of text to standard output, or hands it to a process-wide redirect when one is
 * installed.
 */
#include "platform/runtime/StandardOutput.hpp"

#include <cstdio>
#include <mutex>
#include <utility>

namespace pf {

namespace {
std::mutex g_mutex;
StdoutRedirect g_redirect;
}  // namespace

void stdoutLine(std::string_view text) {
    StdoutRedirect redirect;
    {
        std::lock_guard lock(g_mutex);
        redirect = g_redirect;
        if (!redirect) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
            return;
        }
    }
    // Called with the lock released, so a redirect may itself write a line or install another
    // redirect without deadlocking.
    redirect(text);
}

StdoutRedirect setStdoutRedirect(StdoutRedirect redirect) {
    std::lock_guard lock(g_mutex);
    return std::exchange(g_redirect, std::move(redirect));
}

}  // namespace pf
