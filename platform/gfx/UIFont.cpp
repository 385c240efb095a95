/*
 * Describes fonts by value and derives their sizes, names and traits. An empty `m_name` marks the
 * system font, and that test splits the code: system fonts take a weight and slant directly, while
 * named ones must find a face in FontRegistry and may come back as none. Preferred fonts are
 * system fonts whose size comes from a table indexed by category and text style.
 */
#include "platform/gfx/UIFont.hpp"

#include <array>

#include "platform/gfx/FontRegistry.hpp"
#include "platform/runtime/Error.hpp"

namespace pf {

namespace {

// Sets the table's width and the bound checked in preferredPointSize; a new TextStyle needs a new
// column.
constexpr std::size_t kStyles = 11;
constexpr std::size_t kCategories = 12;

// Point sizes by category (rows, smallest first) and text style (columns, in TextStyle order:
// large title, title 1–3, headline, subheadline, body, callout, footnote, caption 1–2).
constexpr std::array<std::array<double, kStyles>, kCategories> kSizes = {{
    {31, 25, 19, 17, 14, 12, 14, 13, 12, 11, 11},
    {32, 26, 20, 18, 15, 13, 15, 14, 12, 11, 11},
    {33, 27, 21, 19, 16, 14, 16, 15, 12, 11, 11},
    {34, 28, 22, 20, 17, 15, 17, 16, 13, 12, 11},
    {36, 30, 24, 22, 19, 17, 19, 18, 15, 14, 13},
    {38, 32, 26, 24, 21, 19, 21, 20, 17, 16, 15},
    {40, 34, 28, 26, 23, 21, 23, 22, 19, 18, 17},
    {44, 38, 34, 31, 28, 25, 28, 26, 23, 22, 20},
    {48, 43, 39, 37, 33, 30, 33, 32, 27, 26, 24},
    {52, 48, 44, 43, 40, 36, 40, 38, 33, 32, 29},
    {56, 53, 50, 49, 47, 42, 47, 44, 38, 37, 34},
    {60, 58, 56, 55, 53, 49, 53, 51, 44, 43, 40},
}};

const char* weightName(double weight) {
    if (weight <= UIFont::Weight::ultraLight) {
        return "Ultralight";
    }
    if (weight <= UIFont::Weight::thin) {
        return "Thin";
    }
    if (weight <= UIFont::Weight::light) {
        return "Light";
    }
    if (weight < UIFont::Weight::medium) {
        return "Regular";
    }
    if (weight < UIFont::Weight::semibold) {
        return "Medium";
    }
    if (weight < UIFont::Weight::bold) {
        return "Semibold";
    }
    if (weight < UIFont::Weight::heavy) {
        return "Bold";
    }
    if (weight < UIFont::Weight::black) {
        return "Heavy";
    }
    return "Black";
}

}  // namespace

UIFont UIFont::system(CGFloat size, double weight) {
    UIFont font;
    font.m_pointSize = size;
    font.m_weight = weight;
    return font;
}

UIFont UIFont::boldSystem(CGFloat size) {
    return system(size, Weight::bold);
}

UIFont UIFont::italicSystem(CGFloat size) {
    UIFont font = system(size);
    font.m_italic = true;
    return font;
}

std::optional<UIFont> UIFont::named(std::string_view name, CGFloat size) {
    auto face = FontRegistry::shared().face(name);
    if (!face) {
        return std::nullopt;
    }
    UIFont font;
    font.m_name = face->name;
    font.m_family = face->family;
    font.m_pointSize = size;
    // The face only says whether it is bold, so a named font is either bold or regular, with no
    // weight between.
    font.m_weight = face->bold ? Weight::bold : Weight::regular;
    font.m_italic = face->italic;
    return font;
}

CGFloat UIFont::preferredPointSize(TextStyle style, ContentSizeCategory category) {
    if (category == ContentSizeCategory::Unspecified) {
        category = ContentSizeCategory::Large;
    }
    // Rows count from ExtraSmall. A category below it would wrap to a huge unsigned value and fail
    // the check on the row. Row 3 with body (column 6) gives 17 points.
    auto row = static_cast<std::size_t>(category) - static_cast<std::size_t>(ContentSizeCategory::ExtraSmall);
    auto column = static_cast<std::size_t>(style);
    precondition(row < kCategories && column < kStyles, "UIFont: unknown text style or size category");
    return kSizes[row][column];
}

UIFont UIFont::preferred(TextStyle style) {
    return preferred(style, preferredContentSizeCategory());
}

UIFont UIFont::preferred(TextStyle style, ContentSizeCategory category) {
    double weight = style == TextStyle::headline ? Weight::semibold : Weight::regular;
    return system(preferredPointSize(style, category), weight);
}

std::uint32_t UIFont::symbolicTraits() const {
    std::uint32_t traits = 0;
    // Semibold (0.3) stays below the limit, so the preferred headline font does not report the
    // bold trait.
    if (m_weight >= Weight::bold) {
        traits |= traitBold;
    }
    if (m_italic) {
        traits |= traitItalic;
    }
    return traits;
}

std::optional<UIFont> UIFont::withSymbolicTraits(std::uint32_t traits) const {
    bool bold = (traits & traitBold) != 0;
    bool italic = (traits & traitItalic) != 0;
    UIFont font = *this;
    if (isSystem()) {
        // The weight changes only when the bold trait does: a heavy font asked for bold stays
        // heavy, and a light one asked for no bold stays light.
        if (bold != isBold()) {
            font.m_weight = bold ? Weight::bold : Weight::regular;
        }
        font.m_italic = italic;
        return font;
    }
    auto face = FontRegistry::shared().face(m_family, bold, italic);
    if (!face) {
        return std::nullopt;
    }
    font.m_name = face->name;
    font.m_weight = bold ? Weight::bold : Weight::regular;
    font.m_italic = italic;
    return font;
}

UIFont UIFont::withSize(CGFloat size) const {
    UIFont font = *this;
    font.m_pointSize = size;
    return font;
}

std::string UIFont::fontName() const {
    if (!isSystem()) {
        return m_name;
    }
    // A bold italic system font gives ".SFUI-BoldItalic".
    return std::string(".SFUI-") + weightName(m_weight) + (m_italic ? "Italic" : "");
}

std::string UIFont::familyName() const {
    return isSystem() ? std::string("System") : m_family;
}

}  // namespace pf
