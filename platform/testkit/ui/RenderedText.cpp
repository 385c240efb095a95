#include "platform/testkit/ui/RenderedText.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "platform/render/DrawingContext.hpp"
#include "platform/render/PangoTextLayout.hpp"
#include "platform/render/TextSpecs.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/core/TextUnits.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UITextView.hpp"

namespace pf::test {

namespace {

// Room around the text drawn alone: glyph ink may stand outside the text's logical box.
constexpr CGFloat kMargin = 24;

// A rectangle of pixels, [x0, x1) × [y0, y1).
struct PixelBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// Glyph ink: a pixel at least half covered by dark, colourless text.
bool isInk(const std::uint8_t* p) {
    const int most = std::max({p[0], p[1], p[2]});
    const int least = std::min({p[0], p[1], p[2]});
    return p[3] >= 128 && most < 128 && most - least < 48;
}

// The smallest box holding the ink of `box` in `image`; empty when there is none.
PixelBox inkIn(const UIImage& image, PixelBox box) {
    const auto& bitmap = *image.pixels();
    box.x0 = std::max(box.x0, 0);
    box.y0 = std::max(box.y0, 0);
    box.x1 = std::min(box.x1, image.pixelWidth());
    box.y1 = std::min(box.y1, image.pixelHeight());
    PixelBox ink{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 0, 0};
    for (int y = box.y0; y < box.y1; ++y) {
        for (int x = box.x0; x < box.x1; ++x) {
            if (isInk(bitmap.pixel(x, y))) {
                ink.x0 = std::min(ink.x0, x);
                ink.y0 = std::min(ink.y0, y);
                ink.x1 = std::max(ink.x1, x + 1);
                ink.y1 = std::max(ink.y1, y + 1);
            }
        }
    }
    return ink.empty() ? PixelBox{} : ink;
}

PixelBox pixelBox(const Rect& rect) {
    const CGFloat s = kRenderedTextScale;
    return {static_cast<int>(std::floor(rect.minX() * s)), static_cast<int>(std::floor(rect.minY() * s)),
            static_cast<int>(std::ceil(rect.maxX() * s)), static_cast<int>(std::ceil(rect.maxY() * s))};
}

// The caret positions of `text`: the edges of its user-perceived characters.
std::vector<std::int64_t> characterEdges(const std::u16string& text) {
    std::vector<std::int64_t> edges{0};
    while (edges.back() < static_cast<std::int64_t>(text.size())) {
        edges.push_back(textunits::nextCharacterBoundary(text, edges.back()));
    }
    return edges;
}

// Whether the pixel is the caret's: near `tint` in every channel.
bool isTint(const std::uint8_t* p, const UIColor& tint) {
    const auto channel = [](double c) { return static_cast<int>(std::lround(c * 255)); };
    return p[3] >= 200 && std::abs(p[0] - channel(tint.r())) <= 40 &&
           std::abs(p[1] - channel(tint.g())) <= 40 && std::abs(p[2] - channel(tint.b())) <= 40;
}

// The caret's pixels in `box`: the run of columns richest in the tint's pixels (the caret is
// a bar a line high; an emoji in the tint's colour is shorter), and the rows they cover.
PixelBox tintIn(const UIImage& image, PixelBox box, const UIColor& tint) {
    const auto& bitmap = *image.pixels();
    box.x0 = std::max(box.x0, 0);
    box.y0 = std::max(box.y0, 0);
    box.x1 = std::min(box.x1, image.pixelWidth());
    box.y1 = std::min(box.y1, image.pixelHeight());
    if (box.empty()) {
        return {};
    }
    std::vector<int> counts(static_cast<std::size_t>(box.x1 - box.x0), 0);
    for (int y = box.y0; y < box.y1; ++y) {
        for (int x = box.x0; x < box.x1; ++x) {
            if (isTint(bitmap.pixel(x, y), tint)) {
                ++counts[static_cast<std::size_t>(x - box.x0)];
            }
        }
    }
    const auto richest = std::max_element(counts.begin(), counts.end());
    if (*richest == 0) {
        return {};
    }
    const int enough = std::max(1, *richest * 3 / 4);
    auto first = richest;
    while (first != counts.begin() && *(first - 1) >= enough) {
        --first;
    }
    auto last = richest;
    while (last + 1 != counts.end() && *(last + 1) >= enough) {
        ++last;
    }
    PixelBox found{box.x0 + static_cast<int>(first - counts.begin()), std::numeric_limits<int>::max(),
                   box.x0 + static_cast<int>(last - counts.begin()) + 1, 0};
    for (int y = box.y0; y < box.y1; ++y) {
        for (int x = found.x0; x < found.x1; ++x) {
            if (isTint(bitmap.pixel(x, y), tint)) {
                found.y0 = std::min(found.y0, y);
                found.y1 = std::max(found.y1, y + 1);
            }
        }
    }
    return found;
}

// Where the text alone (`alone`, its layout's origin at `margin` pixels in) lies over the ink
// shown in `area` of `picture` the most pixels agree (ink in both, or in neither), within
// `rangeX` and `rangeY` pixels of `near` (window pixels); none when even there a fifth of the
// shown ink finds no ink under it.
std::optional<Point> slideOver(const UIImage& picture, const PixelBox& area, const UIImage& alone, int margin,
                               Point near, int rangeX, int rangeY) {
    std::vector<std::pair<int, int>> shown;
    const auto& shownPixels = *picture.pixels();
    for (int y = std::max(area.y0, 0); y < std::min(area.y1, picture.pixelHeight()); ++y) {
        for (int x = std::max(area.x0, 0); x < std::min(area.x1, picture.pixelWidth()); ++x) {
            if (isInk(shownPixels.pixel(x, y))) {
                shown.emplace_back(x, y);
            }
        }
    }
    const int width = alone.pixelWidth();
    const int height = alone.pixelHeight();
    const auto x0 = static_cast<int>(std::lround(near.x));
    const auto y0 = static_cast<int>(std::lround(near.y));
    std::vector<std::uint8_t> ink(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    // The ink of the text alone that can fall in the area at some slide.
    std::vector<std::pair<int, int>> inkAlone;
    const auto& alonePixels = *alone.pixels();
    for (int y = std::max(0, area.y0 - y0 + margin - rangeY);
         y < std::min(height, area.y1 - y0 + margin + rangeY); ++y) {
        for (int x = std::max(0, area.x0 - x0 + margin - rangeX);
             x < std::min(width, area.x1 - x0 + margin + rangeX); ++x) {
            if (isInk(alonePixels.pixel(x, y))) {
                ink[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)] = 1;
                inkAlone.emplace_back(x, y);
            }
        }
    }
    std::optional<Point> best;
    long bestScore = std::numeric_limits<long>::min();
    long bestHits = 0;
    for (int dy = -rangeY; dy <= rangeY; ++dy) {
        for (int dx = -rangeX; dx <= rangeX; ++dx) {
            const int ox = x0 + dx - margin;
            const int oy = y0 + dy - margin;
            long hits = 0;
            for (const auto& [x, y] : shown) {
                const int ax = x - ox;
                const int ay = y - oy;
                if (ax >= 0 && ay >= 0 && ax < width && ay < height &&
                    ink[static_cast<std::size_t>(ay) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(ax)]) {
                    ++hits;
                }
            }
            long inside = 0;
            for (const auto& [x, y] : inkAlone) {
                const int px = x + ox;
                const int py = y + oy;
                inside += px >= area.x0 && px < area.x1 && py >= area.y0 && py < area.y1 ? 1 : 0;
            }
            const long score = 2 * hits - static_cast<long>(shown.size()) - inside;
            if (score > bestScore) {
                bestScore = score;
                bestHits = hits;
                best = Point{static_cast<CGFloat>(x0 + dx), static_cast<CGFloat>(y0 + dy)};
            }
        }
    }
    if (bestHits * 5 < static_cast<long>(shown.size()) * 4) {
        return std::nullopt;
    }
    return best;
}

// The part of the input its text shows in (window points).
Rect textArea(const UIView& input) {
    if (const auto* field = dynamic_cast<const UITextField*>(&input)) {
        return field->convert(field->textRect(), nullptr);
    }
    return input.convert(input.bounds(), nullptr);
}

}  // namespace

std::optional<RenderedText> RenderedText::find(UIWindow& window, const UIView& input) {
    TextLayoutSpec spec;
    std::u16string text;
    std::vector<std::int64_t> shownEdges;
    Point placed;  // where the input says its text stands, for a text cut off at both sides
    if (const auto* field = dynamic_cast<const UITextField*>(&input)) {
        text = field->utf16Text();
        const auto edges = characterEdges(text);
        std::u16string shown = text;
        shownEdges = edges;
        if (field->isSecureTextEntry() && !text.empty()) {
            // A bullet per character, reading from the right when the text does.
            const bool rightToLeft = textunits::paragraphIsRightToLeft(text, 0);
            shown = rightToLeft ? u"\u200F" : u"";
            for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
                shown += u"\u2022";
            }
            for (std::size_t k = 0; k < edges.size(); ++k) {
                shownEdges[k] = static_cast<std::int64_t>(k) + (rightToLeft ? 1 : 0);
            }
        }
        render::fillLayoutSpec(spec, AttributedString::fromUtf16(shown), field->font(),
                               field->textColor().value_or(UIColor::black()));
        const Rect box = field->textRect();
        if (!field->isEditing() && PangoTextLayout(spec).size().width > box.width()) {
            // Cut short with "…" in the field.
            spec.width = box.width();
            spec.maxLines = 1;
            spec.alignment = render::layoutAlignment(field->textAlignment());
        }
        placed = field->convert(field->textOrigin(), nullptr);
    } else if (const auto* view = dynamic_cast<const UITextView*>(&input)) {
        text = view->attributedText().utf16();
        shownEdges = characterEdges(text);
        render::fillLayoutSpec(spec, view->attributedText(), view->font(),
                               view->textColor().value_or(UIColor::black()));
        const EdgeInsets inset = view->textContainerInset();
        spec.width = std::max(
            0.0, view->bounds().width() - inset.left - inset.right - 2 * view->lineFragmentPadding());
        spec.alignment = render::layoutAlignment(view->textAlignment());
        placed = view->convert(Point{inset.left + view->lineFragmentPadding(), inset.top}, nullptr);
    } else {
        return std::nullopt;
    }
    auto picture = ViewRenderer::image(window, kRenderedTextScale);
    if (!picture) {
        return std::nullopt;
    }
    RenderedText found;
    found.m_layout = std::make_shared<PangoTextLayout>(spec);
    found.m_picture = std::make_shared<UIImage>(*picture);
    found.m_textEdges = characterEdges(text);
    found.m_shownEdges = std::move(shownEdges);
    found.m_area = textArea(input);
    found.m_origin = placed;

    // The text drawn alone, at the same scale.
    const Size size = found.m_layout->size();
    const Size canvas{size.width + 2 * kMargin, size.height + 2 * kMargin};
    const CGFloat s = kRenderedTextScale;
    std::optional<UIImage> alone;
    if (!text.empty() && canvas.width * s < DrawingContext::kMaxPixelSide &&
        canvas.height * s < DrawingContext::kMaxPixelSide) {
        if (auto ctx = DrawingContext::makeImageContext(canvas, false, s)) {
            ctx->drawText(spec, {kMargin, kMargin});
            alone = ctx->makeImage();
        }
    }
    if (!alone) {
        return found;
    }
    const PixelBox area = pixelBox(found.m_area);
    const PixelBox shownInk = inkIn(*picture, area);
    if (shownInk.empty()) {
        return found;
    }
    // The caret's columns hide the ink under them: an edge of the ink there is not matched.
    const PixelBox caret = tintIn(*picture, area, input.tintColor());
    const auto besideCaret = [&](int x) { return !caret.empty() && x >= caret.x0 - 3 && x <= caret.x1 + 3; };
    const auto margin = static_cast<int>(kMargin * s);
    // Twice: the second time only the ink of the text alone that falls where the input shows
    // its text is matched (a text cut off at one side matches at its other side).
    double originX = placed.x * s;
    double originY = placed.y * s;
    bool matchedX = false;
    bool matchedY = false;
    for (int pass = 0; pass < 2; ++pass) {
        PixelBox within{0, 0, alone->pixelWidth(), alone->pixelHeight()};
        if (pass == 1) {
            within = {static_cast<int>(std::floor(area.x0 - originX)) + margin,
                      static_cast<int>(std::floor(area.y0 - originY)) + margin,
                      static_cast<int>(std::ceil(area.x1 - originX)) + margin,
                      static_cast<int>(std::ceil(area.y1 - originY)) + margin};
        }
        const PixelBox aloneInk = inkIn(*alone, within);
        if (aloneInk.empty()) {
            break;
        }
        matchedY = true;
        if (shownInk.y0 > area.y0 + 1) {
            originY = shownInk.y0 - (aloneInk.y0 - margin);
        } else if (shownInk.y1 < area.y1 - 1) {
            originY = shownInk.y1 - (aloneInk.y1 - margin);
        } else {
            matchedY = false;
            originY = placed.y * s;
        }
        matchedX = true;
        if (shownInk.x0 > area.x0 + 1 && !besideCaret(shownInk.x0)) {
            originX = shownInk.x0 - (aloneInk.x0 - margin);
        } else if (shownInk.x1 < area.x1 - 1 && !besideCaret(shownInk.x1)) {
            originX = shownInk.x1 - (aloneInk.x1 - margin);
        } else {
            matchedX = false;
            originX = placed.x * s;
        }
    }
    const bool clippedX = shownInk.x0 <= area.x0 + 4 || shownInk.x1 >= area.x1 - 4;
    const bool clippedY = shownInk.y0 <= area.y0 + 4 || shownInk.y1 >= area.y1 - 4;
    if (clippedX || clippedY) {
        // Cut off by the input's edges, where the edges of its ink are not those of the text:
        // the text alone is slid over the shown ink, near where the edges put it, to where the
        // most pixels agree.
        if (const auto slid = slideOver(*picture, area, *alone, margin, {originX, originY}, clippedX ? 48 : 0,
                                        clippedY ? 24 : 0)) {
            originX = slid->x;
            originY = slid->y;
            matchedX = true;
            matchedY = true;
        }
    }
    found.m_origin = {originX / s, originY / s};
    found.m_matched = matchedX && matchedY;
    return found;
}

Rect RenderedText::caretAt(std::int64_t caret, bool atLineEnd) const {
    auto edge = std::upper_bound(m_textEdges.begin(), m_textEdges.end(), caret);
    const auto k = static_cast<std::size_t>(std::max<std::ptrdiff_t>(edge - m_textEdges.begin() - 1, 0));
    const auto shown = static_cast<std::size_t>(m_shownEdges[std::min(k, m_shownEdges.size() - 1)]);
    const Rect at = m_layout->caretRect(shown, atLineEnd);
    return {m_origin.x + at.minX(), m_origin.y + at.minY(), 0, at.height()};
}

Point renderedCaretPoint(UIWindow& window, const UIView& input, std::int64_t caret) {
    const auto text = RenderedText::find(window, input);
    if (!text) {
        ADD_FAILURE() << "the window could not be drawn, or the view is no text input";
        return {};
    }
    const Rect at = text->caretAt(caret);
    // Within the input: a caret at the edge of a text that fills it is tapped just inside.
    const Rect area = text->area();
    return {std::clamp(at.minX(), area.minX() + 0.5, std::max(area.minX(), area.maxX() - 0.5)),
            std::clamp(at.midY(), area.minY() + 0.5, std::max(area.minY(), area.maxY() - 0.5))};
}

Point renderedPointPastLineEnd(UIWindow& window, const UIView& input, std::int64_t caret) {
    const auto text = RenderedText::find(window, input);
    if (!text) {
        ADD_FAILURE() << "the window could not be drawn, or the view is no text input";
        return {};
    }
    const Rect end = text->caretAt(caret, true);
    // The line reads towards its end: from the caret before the last character to this one.
    const Rect before = text->caretAt(std::max<std::int64_t>(caret - 1, 0), true);
    const CGFloat side = before.minX() <= end.minX() ? 1 : -1;
    return {end.minX() + 4 * side, end.midY()};
}

std::optional<DrawnCaret> drawnCaret(const RenderedText& text, const UIView& input) {
    const PixelBox caret = tintIn(text.picture(), pixelBox(text.area()), input.tintColor());
    if (caret.empty()) {
        return std::nullopt;
    }
    const CGFloat s = kRenderedTextScale;
    return DrawnCaret{(caret.x0 + caret.x1) / 2.0 / s, caret.y0 / s, caret.y1 / s};
}

::testing::AssertionResult caretDrawnAt(UIWindow& window, const UIView& input, std::int64_t caret,
                                        bool atLineEnd) {
    const auto text = RenderedText::find(window, input);
    if (!text) {
        return ::testing::AssertionFailure() << "the window could not be drawn";
    }
    const auto drawn = drawnCaret(*text, input);
    if (!drawn) {
        return ::testing::AssertionFailure() << "no caret is drawn";
    }
    const Rect expected = text->caretAt(caret, atLineEnd);
    std::ostringstream where;
    where << "the caret is drawn at x " << drawn->x << ", rows " << drawn->top << "-" << drawn->bottom
          << "; before " << caret << (atLineEnd ? " at the line's end" : "") << " it stands at x "
          << expected.minX() << ", rows " << expected.minY() << "-" << expected.maxY()
          << (text->matched() ? "" : " (the text is cut off at both sides: placed where the input says)");
    if (std::abs(drawn->x - expected.minX()) > 1.25) {
        return ::testing::AssertionFailure() << where.str();
    }
    const CGFloat overlap = std::min(drawn->bottom, expected.maxY()) - std::max(drawn->top, expected.minY());
    if (overlap < expected.height() / 2) {
        return ::testing::AssertionFailure() << where.str() << " (another line)";
    }
    // Beside the glyph ink of its line, when the line has any.
    const CGFloat s = kRenderedTextScale;
    const PixelBox rows{static_cast<int>(std::floor(text->area().minX() * s)),
                        static_cast<int>(std::floor(expected.minY() * s)),
                        static_cast<int>(std::ceil(text->area().maxX() * s)),
                        static_cast<int>(std::ceil(expected.maxY() * s))};
    const PixelBox ink = inkIn(text->picture(), rows);
    if (!ink.empty() && (drawn->x < ink.x0 / s - 3 || drawn->x > ink.x1 / s + 3)) {
        return ::testing::AssertionFailure()
               << where.str() << " (away from the line's ink, x " << ink.x0 / s << "-" << ink.x1 / s << ")";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult caretStandsAt(UIWindow& window, const UIView& input, const std::string& expected,
                                         bool atLineEnd) {
    const std::string held = textWithCaret(input);
    if (held != expected) {
        return ::testing::AssertionFailure()
               << "the input holds \"" << held << "\", not \"" << expected << "\"";
    }
    const auto bar = expected.find('|');
    const auto caret = static_cast<std::int64_t>(textunits::toUtf16(expected.substr(0, bar)).size());
    return caretDrawnAt(window, input, caret, atLineEnd);
}

}  // namespace pf::test
