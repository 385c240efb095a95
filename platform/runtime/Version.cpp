/*
 * Hands out the version text fixed at compile time by a macro.
 */
#include "platform/runtime/Version.hpp"

#include "platform/runtime/MerrowVersion.hpp"

namespace pf {

std::string_view frameworkVersion() {
    return MERROW_VERSION_STRING;
}

}  // namespace pf
