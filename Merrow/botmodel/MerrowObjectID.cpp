/*
 * Makes random ids, without comparing them with ids already in use, and errors in the framework's
 * domain.
 */
#include "Merrow/botmodel/MerrowObjectID.hpp"

#include "NKExtensions/core/StringHelpers.hpp"

namespace ov {

std::string MerrowObjectID() {
    return nk::randomAlphaNumericStringWithLength(15);
}

pf::Error localizedError(std::string_view message, std::int64_t code) {
    return pf::Error{kMerrowBundleIdentifier, code, std::string(message)};
}

}  // namespace ov
