/*
 * Each getter asks the variant for its own alternative, so an image never yields both link and
 * picture.
 */
#include "Merrow/content/OVImage.hpp"

std::optional<pf::Url> OVImage::url() const {
    if (const auto* based = std::get_if<UrlBased>(&m_payload)) {
        return based->url;
    }
    return std::nullopt;
}

std::optional<pf::UIImage> OVImage::uiImage() const {
    if (const auto* held = std::get_if<Image>(&m_payload)) {
        return held->image;
    }
    return std::nullopt;
}
