// The framework's version, as the libraries were built ("0.1.0"); the CMake package and the
// pkg-config file carry the same number. Thread-safe.
#pragma once

#include <string_view>

namespace pf {

std::string_view frameworkVersion();

}  // namespace pf
