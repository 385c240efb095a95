// Unconditional lines on the process's standard output.
//
// Some texts are printed whatever the log switch says ("<Class> deallocated.", notices of
// misuse). They go through stdoutLine() so that a test can capture them: while a redirect
// is installed, lines go to it instead of the real standard output. Thread-safe.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pf {

// Writes `text` and a line break to standard output (or to the redirect).
void stdoutLine(std::string_view text);

using StdoutRedirect = std::function<void(std::string_view line)>;
// Installs a redirect (an empty function restores the real output); returns the previous one.
StdoutRedirect setStdoutRedirect(StdoutRedirect redirect);

}  // namespace pf
