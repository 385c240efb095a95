#include "Merrow/content/OVStringType.hpp"

#include "NKExtensions/core/StringHelpers.hpp"

namespace ov {

OVStringType textType(std::string_view text) {
    if (!text.starts_with("http")) {
        return OVStringType::plain;
    }
    if (nk::containsCaseSensitive(text, ".gif")) {
        return OVStringType::gifURL;
    }
    if (nk::containsCaseSensitive(text, ".jpeg") || nk::containsCaseSensitive(text, ".jpg") ||
        nk::containsCaseSensitive(text, ".png")) {
        return OVStringType::imageURL;
    }
    return OVStringType::otherWebURL;
}

}  // namespace ov
