// An image of the chat: one to load from a link, or one already in memory.
//
// The payload of an image content and the avatar of a chat user. A plain value with two
// alternatives and no equality; the in-memory image is a shared handle, so copies show the
// same picture. Main thread, like the bubbles that show it.
#pragma once

#include <optional>
#include <variant>

#include "platform/gfx/UIImage.hpp"
#include "platform/values/Url.hpp"

class OVImage {
public:
    struct UrlBased {
        pf::Url url;
    };
    struct Image {
        pf::UIImage image;
    };

    static OVImage urlBased(pf::Url url) { return OVImage(UrlBased{std::move(url)}); }
    static OVImage image(pf::UIImage image) { return OVImage(Image{std::move(image)}); }

    bool isUrlBased() const { return std::holds_alternative<UrlBased>(m_payload); }
    // The link of a `urlBased` image, none for an in-memory one.
    std::optional<pf::Url> url() const;
    // The picture of an in-memory image, none for a `urlBased` one.
    std::optional<pf::UIImage> uiImage() const;

private:
    explicit OVImage(std::variant<UrlBased, Image> payload) : m_payload(std::move(payload)) {}
    std::variant<UrlBased, Image> m_payload;
};

namespace ov {

// toNKImage of an in-memory image and of a link.
inline OVImage toNKImage(const pf::UIImage& image) {
    return OVImage::image(image);
}
inline OVImage toNKImage(const pf::Url& url) {
    return OVImage::urlBased(url);
}

}  // namespace ov
