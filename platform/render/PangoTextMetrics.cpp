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
const TextLayoutSpec& specFor(const AttributedString& text, const UIFont& font,
                              std::optional<CGFloat> width) {
    thread_local TextLayoutSpec spec;
    render::fillLayoutSpec(spec, text, font, UIColor::black());
    if (width && std::isfinite(*width) && *width > 0) {
        spec.width = *width;
    }
    return spec;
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
    return render::TextLayoutCache::layout(specFor(text, defaultFont, width))->size();
}

std::optional<std::int64_t> PangoTextMetrics::characterIndex(const AttributedString& text,
                                                             const UIFont& defaultFont, CGFloat width,
                                                             Point point) const {
    if (text.length() == 0) {
        return std::nullopt;
    }
    auto index = render::TextLayoutCache::layout(specFor(text, defaultFont, width))->characterIndexAt(point);
    if (!index) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*index);
}

CGFloat PangoTextMetrics::caretLineBottom(const AttributedString& text, const UIFont& defaultFont,
                                          CGFloat width, std::int64_t caret) const {
    if (text.length() == 0) {
        return defaultFont.lineHeight();
    }
    const auto index = static_cast<std::size_t>(std::clamp<std::int64_t>(caret, 0, text.length()));
    return render::TextLayoutCache::layout(specFor(text, defaultFont, width))->caretLineBottom(index);
}

std::int64_t PangoTextMetrics::caretIndex(const AttributedString& text, const UIFont& defaultFont,
                                          CGFloat width, Point point) const {
    if (text.length() == 0) {
        return 0;
    }
    return static_cast<std::int64_t>(
        render::TextLayoutCache::layout(specFor(text, defaultFont, width))->caretIndexAt(point));
}

Rect PangoTextMetrics::caretRect(const AttributedString& text, const UIFont& defaultFont, CGFloat width,
                                 std::int64_t caret) const {
    if (text.length() == 0) {
        return {0, 0, 0, defaultFont.lineHeight()};
    }
    const auto index = static_cast<std::size_t>(std::clamp<std::int64_t>(caret, 0, text.length()));
    return render::TextLayoutCache::layout(specFor(text, defaultFont, width))->caretRect(index);
}

Range PangoTextMetrics::lineRange(const AttributedString& text, const UIFont& defaultFont, CGFloat width,
                                  std::int64_t caret) const {
    if (text.length() == 0) {
        return {0, 0};
    }
    const auto index = static_cast<std::size_t>(std::clamp<std::int64_t>(caret, 0, text.length()));
    const auto [start, end] =
        render::TextLayoutCache::layout(specFor(text, defaultFont, width))->lineRange(index);
    return {static_cast<std::int64_t>(start), static_cast<std::int64_t>(std::max(end, start) - start)};
}

std::int64_t PangoTextMetrics::glyphCount(const AttributedString& text) const {
    if (text.length() == 0) {
        return 0;
    }
    return render::TextLayoutCache::layout(specFor(text, UIFont(), std::nullopt))->glyphCount();
}

}  // namespace pf
