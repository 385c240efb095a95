/*
 * Copies platform fonts, colours and attributed strings into the plain specs that pango layouts
 * are made from. fillLayoutSpec does the main work: it sets the defaults through fillFontSpec and
 * rgba, then turns each usable attribute run into a TextRunSpec with the same two helpers. The
 * fill functions write over a spec that may still hold an earlier text, so they must set or reset
 * each field. fontSpec and layoutSpec run them on a fresh spec.
 */
#include "platform/render/TextSpecs.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace pf::render {

namespace {

// Platform weights and the CSS weights of the same names.
constexpr std::array<std::pair<double, double>, 9> kWeights{{
    {UIFont::Weight::ultraLight, 100},
    {UIFont::Weight::thin, 200},
    {UIFont::Weight::light, 300},
    {UIFont::Weight::regular, 400},
    {UIFont::Weight::medium, 500},
    {UIFont::Weight::semibold, 600},
    {UIFont::Weight::bold, 700},
    {UIFont::Weight::heavy, 800},
    {UIFont::Weight::black, 900},
}};

// Linear between the two neighbouring table entries and rounded: a weight halfway between medium
// and semibold gives 500 + 0.5 * 100 = 550. The table must stay in ascending order for the search
// to work.
int cssWeight(double weight) {
    if (!std::isfinite(weight) || weight <= kWeights.front().first) {
        return 100;
    }
    if (weight >= kWeights.back().first) {
        return 900;
    }
    for (std::size_t i = 1; i < kWeights.size(); ++i) {
        if (weight <= kWeights[i].first) {
            const auto [w0, c0] = kWeights[i - 1];
            const auto [w1, c1] = kWeights[i];
            return static_cast<int>(std::lround(c0 + (weight - w0) / (w1 - w0) * (c1 - c0)));
        }
    }
    return 400;
}

}  // namespace

TextFontSpec fontSpec(const UIFont& font) {
    TextFontSpec spec;
    fillFontSpec(spec, font);
    return spec;
}

void fillFontSpec(TextFontSpec& spec, const UIFont& font) {
    if (font.isSystem()) {
        spec.family.clear();
    } else {
        spec.family = font.familyName();
    }
    spec.pointSize = font.pointSize();
    spec.weight = cssWeight(font.weight());
    // A font that calls itself bold gets at least 700, while a heavier one keeps its weight: 400
    // becomes 700, 800 stays 800.
    if (font.isBold()) {
        spec.weight = std::max(spec.weight, 700);
    }
    spec.italic = font.isItalic();
    spec.monospace = false;
}

TextRgba rgba(const UIColor& color) {
    if (!color.hasRGB()) {
        return {0, 0, 0, 1};
    }
    return {color.r(), color.g(), color.b(), color.a()};
}

TextLayoutSpec layoutSpec(const AttributedString& text, const UIFont& defaultFont,
                          const UIColor& defaultColor) {
    TextLayoutSpec spec;
    fillLayoutSpec(spec, text, defaultFont, defaultColor);
    return spec;
}

void fillLayoutSpec(TextLayoutSpec& spec, const AttributedString& text, const UIFont& defaultFont,
                    const UIColor& defaultColor) {
    spec.text = text.utf16();
    fillFontSpec(spec.font, defaultFont);
    spec.color = rgba(defaultColor);
    spec.alignment = TextLayoutAlignment::Natural;
    spec.width.reset();
    spec.maxLines = 0;
    // The runs already in `spec` are overwritten in place, so that their storage is reused.
    std::size_t used = 0;
    for (const auto& run : text.runs()) {
        const TextAttributes& a = run.attributes;
        // Skipped runs do not advance `used`, so the spec may hold fewer runs than the text. The
        // range check must come before the casts below, which would turn a negative location into
        // a huge one.
        if (a.empty() || run.range.loc < 0 || run.range.len <= 0) {
            continue;
        }
        if (used == spec.runs.size()) {
            spec.runs.emplace_back();
        }
        TextRunSpec& r = spec.runs[used++];
        r.location = static_cast<std::size_t>(run.range.loc);
        r.length = static_cast<std::size_t>(run.range.len);
        if (a.font) {
            // A font left from an earlier text is written over in place, which keeps the storage
            // of its family name.
            fillFontSpec(r.font ? *r.font : r.font.emplace(), *a.font);
        } else {
            r.font.reset();
        }
        r.color.reset();
        if (a.foregroundColor) {
            r.color = rgba(*a.foregroundColor);
        }
        // Cleared first, as the slot may hold an earlier run's underline. An underline colour
        // without a style is ignored.
        r.underline = false;
        r.underlineColor.reset();
        if (a.underlineStyle && *a.underlineStyle != NSUnderlineStyle::none) {
            r.underline = true;
            if (a.underlineColor) {
                r.underlineColor = rgba(*a.underlineColor);
            }
        }
        r.attachmentSize.reset();
        if (a.attachment) {
            const auto& attachment = *a.attachment;
            // Bounds without a positive width mean the attachment takes its image's own size.
            r.attachmentSize =
                attachment.bounds.size.width > 0 ? attachment.bounds.size : attachment.image.size();
        }
    }
    // Drops runs left from a longer text: with five kept and two used, the last three go.
    spec.runs.resize(used);
}

TextLayoutAlignment layoutAlignment(NSTextAlignment alignment) {
    switch (alignment) {
        case NSTextAlignment::left:
            return TextLayoutAlignment::Left;
        case NSTextAlignment::center:
            return TextLayoutAlignment::Center;
        case NSTextAlignment::right:
            return TextLayoutAlignment::Right;
        case NSTextAlignment::justified:
            return TextLayoutAlignment::Justified;
        case NSTextAlignment::natural:
            return TextLayoutAlignment::Natural;
    }
    return TextLayoutAlignment::Natural;
}

}  // namespace pf::render
