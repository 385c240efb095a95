/*
 * Holds an attributed string and one selection range in UTF-16 units, and turns typing, taps and
 * caret keys into changes of the two, measured by the current TextMetrics. User edits pass through
 * edit(), which asks the delegate, rebuilds the string, places the caret, sets the content size,
 * scrolls and then notifies. The selection goes with a line-end flag and a remembered column; code
 * that moves the caret must decide what becomes of both. Layout keeps the content size at the
 * wrapped text's height, taken from a small cache of measured heights.
 */
#include "platform/ui/core/UITextView.hpp"

#include <algorithm>
#include <cmath>

#include "platform/gfx/AppearanceRegistry.hpp"
#include "platform/gfx/TextMetrics.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/ui/core/TextUnits.hpp"

namespace pf {

UITextView::UITextView(const Rect& frame) : UIScrollView(frame) {
    adoptAppearanceTint(AppearanceViewKind::textView);
}

TextAttributes UITextView::typingAttributes() const {
    TextAttributes attributes;
    attributes.font = m_font;
    attributes.foregroundColor = m_textColor;
    return attributes;
}

void UITextView::setText(std::optional<std::string_view> text) {
    m_attributed.assign(text.value_or(std::string_view()), typingAttributes());
    // The old range may lie outside the new text, so the caret goes to the end: {3, 0} for "abc".
    // The line-end flag and the column describe the old layout and go with it.
    m_selection = {m_attributed.length(), 0};
    m_caretAtLineEnd = false;
    m_caretColumn.reset();
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void UITextView::setAttributedText(std::optional<AttributedString> text) {
    // Nil gives an empty text. The runs keep the attributes they came with; the view's own font
    // and colour are not applied to them.
    m_attributed = text.value_or(AttributedString());
    m_selection = {m_attributed.length(), 0};
    m_caretAtLineEnd = false;
    m_caretColumn.reset();
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

UIFont UITextView::font() const {
    return m_font.value_or(UIFont::system(12));
}

void UITextView::setFont(std::optional<UIFont> font) {
    m_font = std::move(font);
    // Nil drops the view's own font but leaves the fonts already in the text; font(), which the
    // measuring uses, then falls back to 12 points.
    if (m_font && m_attributed.length() > 0) {
        TextAttributes a;
        a.font = m_font;
        (void)m_attributed.addAttributes(a, {0, m_attributed.length()});
    }
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void UITextView::setTextColor(std::optional<UIColor> colour) {
    m_textColor = std::move(colour);
    // As with the font, nil leaves the colours already in the text. A colour changes no size, so
    // no layout is asked for.
    if (m_textColor && m_attributed.length() > 0) {
        TextAttributes a;
        a.foregroundColor = m_textColor;
        (void)m_attributed.addAttributes(a, {0, m_attributed.length()});
    }
}

void UITextView::setEditable(bool editable) {
    m_editable = editable;
    // canBecomeFirstResponder() now answers no, so a view that already holds the role has to give
    // it up here.
    if (!editable && isFirstResponder()) {
        forceResignFirstResponder();
    }
}

void UITextView::setTextContainerInset(const EdgeInsets& inset) {
    // The kept heights need no clearing: side insets change the container width, by which the
    // heights are looked up, and the top and bottom insets are added after measuring.
    m_inset = inset;
    invalidateIntrinsicContentSize();
}

void UITextView::setLineFragmentPadding(CGFloat padding) {
    m_lineFragmentPadding = padding;
    invalidateIntrinsicContentSize();
}

void UITextView::setDelegate(const std::shared_ptr<UITextViewDelegate>& delegate) {
    // Stored twice: here with the type that the text questions need, and in the base class for
    // scrolling. Setting one without the other would split the two roles between different
    // objects.
    m_textDelegate = delegate;
    UIScrollView::setDelegate(delegate);
}

void UITextView::setSelectedRange(Range range) {
    const std::int64_t end = m_attributed.length();
    // The start is clamped first and the length is counted from the clamped start. In a text of 10
    // units {8, 5} becomes {8, 2} and {-3, 4} becomes {0, 4}; a negative length counts as 0.
    const std::int64_t lo = std::clamp<std::int64_t>(range.loc, 0, end);
    const std::int64_t hi = std::clamp<std::int64_t>(lo + std::max<std::int64_t>(range.len, 0), lo, end);
    m_selection = {lo, hi - lo};
    m_caretAtLineEnd = false;
    m_caretColumn.reset();
}

CGFloat UITextView::containerWidth(CGFloat viewWidth) const {
    // With the default inset and padding a view 320 wide gives 320 - 0 - 0 - 2 * 5 = 310. A view
    // narrower than its blanks gives 0, not a negative width.
    return std::max(0.0, viewWidth - m_inset.left - m_inset.right - 2 * m_lineFragmentPadding);
}

TextContainer UITextView::container() const {
    return {containerWidth(bounds().width()), m_alignment};
}

Rect UITextView::textContainerRect() const {
    const Size size = bounds().size;
    // The height is that of the view, not of the text, so a longer text runs on below this
    // rectangle.
    return {m_inset.left + m_lineFragmentPadding, m_inset.top, containerWidth(size.width),
            std::max(0.0, size.height - m_inset.top - m_inset.bottom)};
}

std::optional<std::int64_t> UITextView::characterIndex(Point point) const {
    // The point comes without the container inset, so the padding alone is left to take off.
    const Point inLine{point.x - m_lineFragmentPadding, point.y};
    return TextMetrics::current()->characterIndex(m_attributed, font(), container(), inLine);
}

CGFloat UITextView::measuredTextHeight(CGFloat width) const {
    constexpr std::size_t kWidthsKept = 4;
    auto metrics = TextMetrics::current();
    const UIFont currentFont = font();
    // Text, font and backend are compared by what they are now, so the setters and edit() need not
    // clear anything; one difference drops the heights of all widths.
    if (!m_measured || m_measured->metrics != metrics || !(m_measured->font == currentFont) ||
        !(m_measured->text == m_attributed)) {
        // Written over the kept one, so that a reused view measuring a new text keeps the
        // storage of the old one.
        if (!m_measured) {
            m_measured.emplace();
        }
        m_measured->text = m_attributed;
        m_measured->font = currentFont;
        m_measured->metrics = std::move(metrics);
        m_measured->heights.clear();
    }
    // The local `metrics` may have been moved from above, so the kept pointer is used from here
    // on.
    const auto& measuring = m_measured->metrics;
    auto& heights = m_measured->heights;
    for (const auto& [measuredWidth, height] : heights) {
        // An exact comparison is enough: a width that differs by rounding is just measured again.
        if (measuredWidth == width) {
            return height;
        }
    }
    const CGFloat height = measuring->boundingSize(m_attributed, currentFont, width).height;
    // The oldest entry makes room: after widths 100, 200, 300 and 400, measuring 500 drops 100.
    // Finding a height again does not renew its entry.
    if (heights.size() == kWidthsKept) {
        heights.erase(heights.begin());
    }
    heights.emplace_back(width, height);
    return height;
}

Size UITextView::sizeThatFits(Size size) const {
    // The height passed in is not used. An empty text still takes one line: with a line height of
    // 14.3 and insets of 8 and 8 the result is 30.3, rounded up to 31, so that the last line is
    // not cut.
    CGFloat textHeight = measuredTextHeight(containerWidth(size.width));
    textHeight = std::max(textHeight, font().lineHeight());
    return {size.width, std::ceil(textHeight + m_inset.top + m_inset.bottom)};
}

Size UITextView::intrinsicContentSize() const {
    if (isScrollEnabled()) {
        return {noIntrinsicMetric, noIntrinsicMetric};
    }
    // The text on unbroken lines: a layout that gives the view a width asks for the height at
    // that width (intrinsicContentSizeForWidth), so the current frame never narrows the text.
    const Size line = TextMetrics::current()->size(m_attributed, font());
    return {std::ceil(line.width + 2 * m_lineFragmentPadding + m_inset.left + m_inset.right),
            std::ceil(std::max(line.height, font().lineHeight()) + m_inset.top + m_inset.bottom)};
}

Size UITextView::intrinsicContentSizeForWidth(CGFloat width) const {
    if (isScrollEnabled()) {
        return {noIntrinsicMetric, noIntrinsicMetric};
    }
    // The width is the caller's own, so it is reported as having no natural value.
    return {noIntrinsicMetric, sizeThatFits({width, greatestFiniteMagnitude}).height};
}

void UITextView::followTextSize() {
    const Size size = bounds().size;
    // Without a width there is nothing to wrap to, and measuring would give a meaninglessly tall
    // text.
    if (size.width <= 0) {
        setContentSize({});
        return;
    }
    setContentSize({size.width, sizeThatFits({size.width, greatestFiniteMagnitude}).height});
    // During a drag or a deceleration the offset belongs to that motion, and clamping it here
    // would cut the motion short.
    if (isDragging() || isDecelerating()) {
        return;
    }
    // A text that got shorter, or a view that got taller, leaves no blank below the text.
    const Point low = minimumContentOffset();
    // With limits of 0 and 100 an offset of 180 comes back to 100. std::clamp needs the low limit
    // not to exceed the high one on either axis.
    const Point high = maximumContentOffset();
    const Point offset = contentOffset();
    const Point within{std::clamp(offset.x, low.x, high.x), std::clamp(offset.y, low.y, high.y)};
    if (!(within == offset)) {
        setContentOffset(within);
    }
}

void UITextView::scrollCaretToVisible() {
    const Size size = bounds().size;
    if (size.width <= 0 || size.height <= 0 || isDragging()) {
        return;
    }
    const CGFloat width = containerWidth(size.width);
    // With a selection it is the selection's end that is brought into view.
    const std::int64_t caret = m_selection.loc + m_selection.len;
    // The caret's line is found in the whole text's layout: the characters after the caret can
    // carry the word it stands in onto the next line. At the end of the text (where typing
    // happens) its bottom is the height already measured for the whole text.
    CGFloat bottom = caret >= m_attributed.length()
                         ? measuredTextHeight(width)
                         : TextMetrics::current()->caretLineBottom(m_attributed, font(), {width, m_alignment},
                                                                   {caret, m_caretAtLineEnd});
    const CGFloat line = font().lineHeight();
    // An empty text can measure less than a line, which would put the top of the caret's line
    // above the text.
    bottom = std::max(bottom, line);
    const CGFloat top = m_inset.top + bottom - line;
    // Rounded up as the content size is, so that the end of the text is the end of the content.
    const CGFloat end = std::ceil(m_inset.top + bottom + m_inset.bottom);
    Point offset = contentOffset();
    if (end > offset.y + size.height) {
        offset.y = end - size.height;
    }
    if (top < offset.y) {
        offset.y = top;
    }
    const Point low = minimumContentOffset();
    const Point high = maximumContentOffset();
    offset.y = std::clamp(offset.y, low.y, high.y);
    if (!(offset == contentOffset())) {
        // A deceleration still running would carry the content on and away from the caret.
        stopDecelerating();
        setContentOffset(offset);
    }
}

void UITextView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    const Size size = bounds().size;
    const bool resized = !(size == m_laidOutSize);
    m_laidOutSize = size;
    // The content size comes first, because scrollCaretToVisible() clamps to the offset limits
    // that follow from it. The caret is sought again after a change of size alone; other passes
    // leave the place the user scrolled to.
    followTextSize();
    if (resized && m_editing) {
        scrollCaretToVisible();
    }
}

bool UITextView::edit(Range range, const std::u16string& replacement, bool caretAtLineEnd) {
    // The delegate and the observers may drop the last outside reference to the view, so it holds
    // itself until the edit is done.
    auto keep = weak_from_this().lock();
    if (!rangeFits(range, m_attributed.length())) {
        fatal("text range outside the text view's text");
    }
    if (auto d = m_textDelegate.lock()) {
        if (auto allowed = d->textView(*this, range, textunits::toUtf8(replacement)); allowed && !*allowed) {
            return false;
        }
    }
    // The delegate may have changed the text while it was asked. The range was valid when passed
    // in, so this time the edit is refused instead of being fatal.
    if (!rangeFits(range, m_attributed.length())) {
        return false;
    }
    TextAttributes attributes = typingAttributes();
    // New text takes the attributes of the character before it, merged with the view's font and
    // colour. The link is taken off, so that typing behind a link does not lengthen it. At the
    // start of the text the view's own attributes are used alone.
    if (range.loc > 0) {
        TextAttributes before = m_attributed.attributes(range.loc - 1);
        before.link.reset();
        before.merge(attributes);
        attributes = before;
    }
    AttributedString result = m_attributed.attributedSubstring({0, range.loc});
    result.append(AttributedString::fromUtf16(replacement, attributes));
    // Example: replacing {1, 3} in "hello" with "xy" keeps "h", appends "xy", and takes the tail
    // from 4 with length 1, "o". The result is "hxyo" with the caret at 1 + 2 = 3.
    const std::int64_t tail = range.loc + range.len;
    result.append(m_attributed.attributedSubstring({tail, m_attributed.length() - tail}));
    m_attributed = std::move(result);
    m_selection = {range.loc + static_cast<std::int64_t>(replacement.size()), 0};
    m_caretAtLineEnd = caretAtLineEnd || m_caretAtLineEnd;
    m_caretColumn.reset();
    invalidateIntrinsicContentSize();
    // The text scrolls with the caret as it is typed, whether or not the view then grows.
    followTextSize();
    // Runs after followTextSize(), so that the offset limits already fit the new text.
    scrollCaretToVisible();
    // Locked anew, since the delegate may have gone or been replaced since it was asked. Text,
    // caret and offset are final by now, so it sees the finished edit.
    if (auto d = m_textDelegate.lock()) {
        d->textViewDidChange(*this);
    }
    NotificationCenter::defaultCenter()->post(kUITextViewTextDidChangeNotification,
                                              std::static_pointer_cast<UITextView>(shared_from_this()));
    return true;
}

bool UITextView::insertText(const std::string& text) {
    // A selection is replaced; an empty one makes this a plain insertion at the caret.
    return edit(m_selection, textunits::toUtf16(text));
}

bool UITextView::deleteBackward() {
    const auto range = textunits::backspaceRange(m_attributed.utf16(), m_selection);
    // No range means nothing to erase: the answer is false and the delegate is not asked.
    return range && edit(*range, u"");
}

bool UITextView::deleteForward() {
    const auto range = textunits::deleteForwardRange(m_attributed.utf16(), m_selection);
    // The caret does not pass over a character here, so false lets it keep the side of the line
    // break it stood on.
    return range && edit(*range, u"", false);
}

bool UITextView::replace(Range range, const std::string& text) {
    return edit(range, textunits::toUtf16(text));
}

Rect UITextView::caretBox(TextCaret caret) const {
    return TextMetrics::current()->caretRect(m_attributed, font(), container(), caret);
}

// Leaves m_caretColumn alone: the callers clear it, except Up and Down, which keep it.
void UITextView::setCaret(TextCaret caret) {
    m_selection = {std::clamp<std::int64_t>(caret.index, 0, m_attributed.length()), 0};
    m_caretAtLineEnd = caret.atLineEnd;
    scrollCaretToVisible();
}

void UITextView::moveCaret(UITextCaretMove move) {
    const std::u16string& text = m_attributed.utf16();
    const std::int64_t caret = m_selection.loc;
    const auto metrics = TextMetrics::current();
    const TextContainer box = container();
    // A selection's ends stand at no line's end.
    const bool atLineEnd = m_selection.len == 0 && m_caretAtLineEnd;
    switch (move) {
        case UITextCaretMove::left:
        case UITextCaretMove::right: {
            // The inequality works as an exclusive or: Right goes forward in left-to-right text
            // and backward in right-to-left text, and Left the other way round.
            const bool forward =
                (move == UITextCaretMove::right) != textunits::paragraphIsRightToLeft(text, caret);
            m_caretColumn.reset();
            // A selection collapses to the edge on that side without going a character further:
            // {3, 4} gives 7 forward and 3 backward.
            if (m_selection.len > 0) {
                setCaret({forward ? m_selection.end() : m_selection.loc});
            } else {
                setCaret({forward ? textunits::nextCharacterBoundary(text, caret)
                                  : textunits::previousCharacterBoundary(text, caret)});
            }
            return;
        }
        case UITextCaretMove::lineStart:
        case UITextCaretMove::lineEnd: {
            m_caretColumn.reset();
            const Range line = metrics->lineRange(m_attributed, font(), box, {caret, atLineEnd});
            // The end of a line that wraps inside a word is after its last character.
            setCaret(move == UITextCaretMove::lineStart ? TextCaret{line.loc} : TextCaret{line.end(), true});
            return;
        }
        case UITextCaretMove::up:
        case UITextCaretMove::down: {
            // Up leaves from the selection's start and Down from its end, so the caret comes out
            // beyond the selected lines.
            const TextCaret from{move == UITextCaretMove::up ? caret : m_selection.end(), atLineEnd};
            const Rect at = caretBox(from);
            // The first step of a run takes the caret's own column. If that is 120 and the next
            // line ends at 40, the caret stands at 40 there but returns to 120 on the longer line
            // after it.
            const CGFloat column = m_caretColumn.value_or(at.minX());
            // Half a line beyond the caret's line: the middle of the line above or below.
            const CGFloat y =
                move == UITextCaretMove::up ? at.minY() - at.height() / 2 : at.maxY() + at.height() / 2;
            // For a caret line from 40 to 60, Up asks at y = 30 and Down at y = 70.
            TextCaret to = metrics->caretIndex(m_attributed, font(), box, {column, y});
            // No line there: the start or the end of the text.
            if (move == UITextCaretMove::up && (y < 0 || caretBox(to).minY() >= at.minY())) {
                to = {0};
            } else if (move == UITextCaretMove::down && caretBox(to).minY() <= at.minY()) {
                to = {m_attributed.length()};
            }
            setCaret(to);
            m_caretColumn = column;
            return;
        }
    }
}

std::optional<Rect> UITextView::caretRect() const {
    if (!m_editing || m_selection.len != 0) {
        return std::nullopt;
    }
    const Rect box = caretBox({m_selection.loc, m_caretAtLineEnd});
    const Rect text = textContainerRect();
    // The caret is centred on the character edge, 1 point to each side, but kept right of the
    // inset: with padding 5 the first edge gives x = 4, with padding 0 it gives 0 instead of -1.
    const CGFloat x = std::max(m_inset.left, text.minX() + box.minX() - kUITextCaretWidth / 2);
    return Rect{x, text.minY() + box.minY(), kUITextCaretWidth, box.height()};
}

bool UITextView::shouldBeginEditingSession() {
    if (auto d = m_textDelegate.lock()) {
        if (auto allowed = d->textViewShouldBeginEditing(*this); allowed && !*allowed) {
            return false;
        }
    }
    return true;
}

void UITextView::editingSessionDidBegin() {
    // Set before the delegate is told, so that isEditing() and caretRect() already answer for the
    // new session when it asks.
    m_editing = true;
    if (auto d = m_textDelegate.lock()) {
        d->textViewDidBeginEditing(*this);
    }
    NotificationCenter::defaultCenter()->post(kUITextViewTextDidBeginEditingNotification,
                                              std::static_pointer_cast<UITextView>(shared_from_this()));
}

bool UITextView::shouldEndEditingSession() {
    if (auto d = m_textDelegate.lock()) {
        if (auto allowed = d->textViewShouldEndEditing(*this); allowed && !*allowed) {
            return false;
        }
    }
    return true;
}

void UITextView::editingSessionDidEnd() {
    // Cleared first for the same reason: caretRect() is already empty when the delegate and
    // observers hear of the end.
    m_editing = false;
    if (auto d = m_textDelegate.lock()) {
        d->textViewDidEndEditing(*this);
    }
    NotificationCenter::defaultCenter()->post(kUITextViewTextDidEndEditingNotification,
                                              std::static_pointer_cast<UITextView>(shared_from_this()));
}

// Does not call the base version: a tap has its effect when the finger lifts.
void UITextView::touchesBegan(const TouchSet&) {}

void UITextView::touchesEnded(const TouchSet& touches) {
    if (!m_editable) {
        return;
    }
    if (!isFirstResponder()) {
        becomeFirstResponder();
    }
    // The session may have been refused, so the flag set by editingSessionDidBegin() decides, not
    // the attempt above.
    if (!m_editing || touches.empty()) {
        return;
    }
    const Point point = touches.front()->location(this);
    const Rect text = textContainerRect();
    m_caretColumn.reset();
    // With the default inset and padding a tap at (25, 28) is looked up at (20, 20).
    setCaret(TextMetrics::current()->caretIndex(m_attributed, font(), container(),
                                                {point.x - text.minX(), point.y - text.minY()}));
}

std::optional<std::string> UITextView::dumpText() const {
    // An empty text is reported as no text rather than as "".
    if (m_attributed.length() == 0) {
        return std::nullopt;
    }
    return text();
}

}  // namespace pf
