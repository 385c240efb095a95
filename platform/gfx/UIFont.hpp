// A font description: the system font or a named face, a point size, a weight and italics.
//
// Fonts are plain values (no thread affinity). Named faces come from FontRegistry; an unknown
// name gives no font and the caller falls back. Preferred fonts follow the current content
// size category at the moment they are asked for. The line height is a fixed multiple of the
// point size, the same for every face, so that layouts are deterministic.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/geom/Geometry.hpp"
#include "platform/runtime/ContentSizeCategory.hpp"

namespace pf {

class UIFont {
public:
    enum class TextStyle {
        largeTitle,
        title1,
        title2,
        title3,
        headline,
        subheadline,
        body,
        callout,
        footnote,
        caption1,
        caption2,
    };

    // Weights on the platform's scale (regular 0, bold 0.4).
    struct Weight {
        static constexpr double ultraLight = -0.8;
        static constexpr double thin = -0.6;
        static constexpr double light = -0.4;
        static constexpr double regular = 0.0;
        static constexpr double medium = 0.23;
        static constexpr double semibold = 0.3;
        static constexpr double bold = 0.4;
        static constexpr double heavy = 0.56;
        static constexpr double black = 0.62;
    };

    // Symbolic trait bits.
    static constexpr std::uint32_t traitItalic = 1u << 0;
    static constexpr std::uint32_t traitBold = 1u << 1;

    static constexpr double kLineHeightFactor = 1.2;

    // The system font of 17 points.
    UIFont() = default;

    static UIFont system(CGFloat size, double weight = Weight::regular);
    static UIFont boldSystem(CGFloat size);
    static UIFont italicSystem(CGFloat size);
    // The registered face of that name; none for an unknown name.
    static std::optional<UIFont> named(std::string_view name, CGFloat size);
    // The system font at the size of `style` for the application's preferred content size
    // category (headline is semibold). An unspecified category counts as large.
    static UIFont preferred(TextStyle style);
    static UIFont preferred(TextStyle style, ContentSizeCategory category);
    static CGFloat preferredPointSize(TextStyle style, ContentSizeCategory category);

    // The same font with exactly the given traits (other traits removed), at the same size.
    // None when a named face's family has no face with those traits.
    std::optional<UIFont> withSymbolicTraits(std::uint32_t traits) const;
    UIFont withSize(CGFloat size) const;

    std::uint32_t symbolicTraits() const;
    bool isBold() const { return (symbolicTraits() & traitBold) != 0; }
    bool isItalic() const { return m_italic; }
    bool isSystem() const { return m_name.empty(); }
    double weight() const { return m_weight; }
    CGFloat pointSize() const { return m_pointSize; }
    CGFloat lineHeight() const { return m_pointSize * kLineHeightFactor; }
    // The face name: the registered name, or ".SFUI-<Weight>[Italic]" for the system font.
    std::string fontName() const;
    // "System" for the system font.
    std::string familyName() const;

    friend bool operator==(const UIFont&, const UIFont&) = default;

private:
    std::string m_name;  // empty: the system font
    std::string m_family;
    CGFloat m_pointSize = 17;
    double m_weight = Weight::regular;
    bool m_italic = false;
};

}  // namespace pf
