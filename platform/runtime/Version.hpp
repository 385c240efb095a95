// The framework's version, as the libraries were built ("0.1.0"); the CMake package and the
// pkg-config file carry the same number, and the generated header
// "platform/runtime/MerrowVersion.hpp" gives it as macros (MERROW_VERSION_MAJOR, _MINOR,
// _PATCH) to a host that checks it at compile time. Thread-safe.
#pragma once

#include <string_view>

namespace pf {

std::string_view frameworkVersion();

}  // namespace pf
