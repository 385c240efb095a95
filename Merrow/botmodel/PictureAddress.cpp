#include "Merrow/botmodel/PictureAddress.hpp"

#include <string>

#include "platform/values/HttpUrlParts.hpp"

namespace ov {

std::optional<pf::Url> pictureAddress(std::string_view text) {
    if (const auto parts = pf::httpUrlParts(text)) {
        std::string written = parts->address();
        if (parts->userInfo) {
            written.insert(parts->scheme.size() + 3, *parts->userInfo + "@");
        }
        // User info outside ASCII makes no URI reference: such an address keeps its own form.
        if (auto url = pf::Url::parse(written)) {
            return url;
        }
    }
    return pf::webAddress(text);
}

}  // namespace ov
