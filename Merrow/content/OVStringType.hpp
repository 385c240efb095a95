// How a bot text is shown: as plain text, or as a link to an image, a GIF or a web page.
//
// The classification looks only at the text's start ("http", case-sensitive) and at the
// extensions it contains anywhere (".gif", then ".jpeg", ".jpg", ".png", case-sensitive), so
// an extension in a query counts and one in capitals does not. Pure; any thread.
#pragma once

#include <string_view>

enum class OVStringType {
    plain,
    imageURL,
    gifURL,
    otherWebURL,
};

namespace ov {

// textType() of a text.
OVStringType textType(std::string_view text);

}  // namespace ov
