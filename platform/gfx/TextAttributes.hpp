// The attributes of a run of attributed text. Every member is optional: an unset member
// means "not set here", so that adding a set of attributes only changes what it sets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/gfx/UIFont.hpp"
#include "platform/gfx/UIImage.hpp"

namespace pf {

// Underline styles, as the platform numbers them.
enum class NSUnderlineStyle : std::int64_t {
    none = 0,
    single = 1,
    thick = 2,
    double_ = 9,
};

// An inline image; its character in the text is U+FFFC.
struct NSTextAttachment {
    UIImage image;
    // Placement relative to the baseline; zero size means the image's own size.
    Rect bounds;
    friend bool operator==(const NSTextAttachment&, const NSTextAttachment&) = default;
};

struct TextAttributes {
    std::optional<UIFont> font;
    std::optional<UIColor> foregroundColor;
    // The link target as text (a URL).
    std::optional<std::string> link;
    std::optional<UIColor> underlineColor;
    std::optional<NSUnderlineStyle> underlineStyle;
    std::optional<NSTextAttachment> attachment;

    bool empty() const { return *this == TextAttributes{}; }
    // Each member set in `other` replaces this one's.
    void merge(const TextAttributes& other);

    friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

}  // namespace pf
