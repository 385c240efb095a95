#include "platform/runtime/Version.hpp"

namespace pf {

std::string_view frameworkVersion() {
    return MERROW_VERSION;
}

}  // namespace pf
