/*
 * Answers measuring questions by turning a text, its default font and its container into a layout
 * spec and asking TextLayoutCache for the matching layout. Repeated questions about an equal spec
 * therefore reuse one layout. Empty text never reaches the cache: each method answers it directly,
 * with zeros, no index or the default font's line height. Caret positions are signed 64-bit
 * outside and unsigned inside the layout, so the methods convert at both ends.
 */
#include "platform/render/PangoTextMetrics.hpp"

#include <algorithm>
#include <cmath>

#include "platform/render/PangoTextLayout.hpp"
#include "platform/render/TextLayoutCache.hpp"
#include "platform/render/TextSpecs.hpp"

namespace pf {

namespace {

// The spec of a text to measure, written over one kept per thread: measuring (every label in
// every layout pass) copies no text into fresh storage. The spec is only read until the next
// measurement; the layout cache copies it when it keeps a layout.
const TextLayoutSpec& specFor(const AttributedString& text, const UIFont& font, std::optional<CGFloat> width,
                              NSTextAlignment alignment = NSTextAlignment::natural) {
    // Both overloads return this one object, so a second call on the same thread overwrites the
    // result of the first.
    thread_local TextLayoutSpec spec;
    // Colour is part of the cache key, so a fixed one lets measurements of equal text share an
    // entry.
    render::fillLayoutSpec(spec, text, font, UIColor::black());
    // A missing, infinite, zero or negative width is not written, and the spec keeps the width
    // fillLayoutSpec gave it.
    if (width && std::isfinite(*width) && *width > 0) {
        spec.width = *width;
    }
    spec.alignment = render::layoutAlignment(alignment);
    return spec;
}

const TextLayoutSpec& specFor(const AttributedString& text, const UIFont& font,
                              const TextContainer& container) {
    return specFor(text, font, container.width, container.alignment);
}

// Clamps while still signed, so a negative caret becomes 0 and not a huge index. With 5 units of
// text, -3 gives 0 and 9 gives 5; the length itself is allowed, as the caret may stand after the
// last unit.
std::size_t clampedIndex(const AttributedString& text, std::int64_t caret) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(caret, 0, text.length()));
}

}  // namespace

Size PangoTextMetrics::size(const AttributedString& text, const UIFont& defaultFont) const {
    if (text.length() == 0) {
        return {};
    }
    return render::TextLayoutCache::layout(specFor(text, defaultFont, std::nullopt))->size();
}

Size PangoTextMetrics::boundingSize(const AttributedString& text, const UIFont& defaultFont,
                                    CGFloat width) const {
    if (text.length() == 0) {
        return {};
    }
    // A width that specFor drops gives the same spec, and so the same answer, as size().
    return render::TextLayoutCache::layout(specFor(text, defaultFont, width))->size();
}

std::optional<std::int64_t> PangoTextMetrics::characterIndex(const AttributedString& text,
                                                             const UIFont& defaultFont,
                                                             const TextContainer& container,
                                                             Point point) const {
    if (text.length() == 0) {
        return std::nullopt;
    }
    auto index =
        render::TextLayoutCache::layout(specFor(text, defaultFont, container))->characterIndexAt(point);
    // No index comes back both for empty text and for a point where the layout finds no character.
    if (!index) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*index);
}

CGFloat PangoTextMetrics::caretLineBottom(const AttributedString& text, const UIFont& defaultFont,
                                          const TextContainer& container, TextCaret caret) const {
    if (text.length() == 0) {
        return defaultFont.lineHeight();
    }
    return render::TextLayoutCache::layout(specFor(text, defaultFont, container))
        ->caretLineBottom(clampedIndex(text, caret.index), caret.atLineEnd);
}

TextCaret PangoTextMetrics::caretIndex(const AttributedString& text, const UIFont& defaultFont,
                                       const TextContainer& container, Point point) const {
    if (text.length() == 0) {
        return {};
    }
    // Bound by value, because the shared pointer to the layout is released at the end of this
    // statement.
    const auto [index, atLineEnd] =
        render::TextLayoutCache::layout(specFor(text, defaultFont, container))->caretIndexAt(point);
    return {static_cast<std::int64_t>(index), atLineEnd};
}

Rect PangoTextMetrics::caretRect(const AttributedString& text, const UIFont& defaultFont,
                                 const TextContainer& container, TextCaret caret) const {
    if (text.length() == 0) {
        // An empty line stands where the alignment puts it in the container.
        const CGFloat width = std::isfinite(container.width) && container.width > 0 ? container.width : 0;
        // A share of 0.5 in a container 200 wide puts the caret at x = 100. An unbounded container
        // counts as width 0, since infinity times a share of 0 would not be a number.
        return {width * alignmentShare(container.alignment, false), 0, 0, defaultFont.lineHeight()};
    }
    return render::TextLayoutCache::layout(specFor(text, defaultFont, container))
        ->caretRect(clampedIndex(text, caret.index), caret.atLineEnd);
}

Range PangoTextMetrics::lineRange(const AttributedString& text, const UIFont& defaultFont,
                                  const TextContainer& container, TextCaret caret) const {
    if (text.length() == 0) {
        return {0, 0};
    }
    const auto [start, end] = render::TextLayoutCache::layout(specFor(text, defaultFont, container))
                                  ->lineRange(clampedIndex(text, caret.index), caret.atLineEnd);
    // Turns start and end into location and length: 4 and 9 become {4, 5}. An end before the start
    // gives length 0.
    return {static_cast<std::int64_t>(start), static_cast<std::int64_t>(std::max(end, start) - start)};
}

std::int64_t PangoTextMetrics::glyphCount(const AttributedString& text) const {
    if (text.length() == 0) {
        return 0;
    }
    // The default-made font is part of the key, so this may build a different layout from the one
    // size() made with another font.
    return render::TextLayoutCache::layout(specFor(text, UIFont(), std::nullopt))->glyphCount();
}

}  // namespace pf
