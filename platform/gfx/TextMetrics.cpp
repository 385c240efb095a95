/*
 * Keeps the measuring backend in the service context and turns the plain-text and width-only calls
 * into the backend's virtual ones. A width becomes a naturally aligned TextContainer and a bare
 * index a TextCaret with `atLineEnd` false, so a backend implements only the container forms.
 * Callers reach the backend through current().
 */
#include "platform/gfx/TextMetrics.hpp"

#include "platform/gfx/FakeTextMetrics.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace pf {

namespace {

struct MetricsSetting {
    std::shared_ptr<TextMetrics> metrics = std::make_shared<FakeTextMetrics>();
    bool installed = false;
};

}  // namespace

// The result is a factor for the spare width: with 40 points left on a line, center puts 20 before
// it and right puts 40. Justified and natural leave the switch and depend on the direction alone.
CGFloat alignmentShare(NSTextAlignment alignment, bool rightToLeft) {
    switch (alignment) {
        case NSTextAlignment::left:
            return 0;
        case NSTextAlignment::center:
            return 0.5;
        case NSTextAlignment::right:
            return 1;
        case NSTextAlignment::justified:
        case NSTextAlignment::natural:
            break;
    }
    return rightToLeft ? 1 : 0;
}

Size TextMetrics::size(std::string_view text, const UIFont& font) const {
    return size(AttributedString(text), font);
}

CGFloat TextMetrics::height(std::string_view text, const UIFont& font, CGFloat width) const {
    return boundingSize(AttributedString(text), font, width).height;
}

std::optional<std::int64_t> TextMetrics::characterIndex(const AttributedString& text,
                                                        const UIFont& defaultFont, CGFloat width,
                                                        Point point) const {
    return characterIndex(text, defaultFont, TextContainer{width}, point);
}

CGFloat TextMetrics::caretLineBottom(const AttributedString& text, const UIFont& defaultFont, CGFloat width,
                                     std::int64_t caret) const {
    return caretLineBottom(text, defaultFont, TextContainer{width}, TextCaret{caret});
}

// Drops `atLineEnd` from the result, so the end of a line wrapped inside a word gives the same
// index as the start of the next line.
std::int64_t TextMetrics::caretIndex(const AttributedString& text, const UIFont& defaultFont, CGFloat width,
                                     Point point) const {
    return caretIndex(text, defaultFont, TextContainer{width}, point).index;
}

Rect TextMetrics::caretRect(const AttributedString& text, const UIFont& defaultFont, CGFloat width,
                            std::int64_t caret) const {
    return caretRect(text, defaultFont, TextContainer{width}, TextCaret{caret});
}

Range TextMetrics::lineRange(const AttributedString& text, const UIFont& defaultFont, CGFloat width,
                             std::int64_t caret) const {
    return lineRange(text, defaultFont, TextContainer{width}, TextCaret{caret});
}

std::shared_ptr<TextMetrics> TextMetrics::current() {
    return ServiceContext::current().get<MetricsSetting>()->metrics;
}

void TextMetrics::install(std::shared_ptr<TextMetrics> metrics) {
    auto setting = ServiceContext::current().get<MetricsSetting>();
    // Must come before the move below, which empties `metrics`. Null brings back a fake and counts
    // as not installed.
    setting->installed = metrics != nullptr;
    setting->metrics = metrics ? std::move(metrics) : std::make_shared<FakeTextMetrics>();
}

bool TextMetrics::installed() {
    return ServiceContext::current().get<MetricsSetting>()->installed;
}

}  // namespace pf
