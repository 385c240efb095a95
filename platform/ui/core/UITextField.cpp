/*
 * Holds the text as UTF-16 and carries out edits, caret moves and taps on it. insertText(),
 * replace() and the two delete methods all go through edit(), which asks the delegate, changes the
 * text, collapses the selection, scrolls and only then tells listeners through didChangeByUser().
 * Measuring and caret placement work on the shown text, whose offsets differ from the text's own
 * in a secure field, so shownOffset() and textOffset() convert between the two. The session hooks
 * switch m_editing, and sideways scrolling and the caret exist only while it is set.
 */
#include "platform/ui/core/UITextField.hpp"

#include <algorithm>
#include <cmath>

#include "platform/gfx/AppearanceRegistry.hpp"
#include "platform/gfx/TextMetrics.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/ui/core/TextUnits.hpp"

namespace pf {

namespace {
const UIColor kPlaceholderColor{0, 0, 0.0980392, 0.22};
}  // namespace

UITextField::UITextField(const Rect& frame) : UIControl(frame) {
    adoptAppearanceTint(AppearanceViewKind::textField);
}

std::string UITextField::text() const {
    return textunits::toUtf8(m_text);
}

void UITextField::setText(std::optional<std::string> text) {
    // nil and "" convert to the same empty text, so assigning nil to an empty field takes the
    // early return below.
    std::u16string written = textunits::toUtf16(text.value_or(""));
    if (written == m_text) {
        // The text it holds, written back (a field that cleans each edit does): the caret stays.
        return;
    }
    m_text = std::move(written);
    // The cached starts describe the old text and must go before scrollToCaret(), which may
    // measure the bullets built from them.
    m_characterStarts.reset();
    m_selection = {endOfDocument(), endOfDocument()};
    scrollToCaret();
    invalidateIntrinsicContentSize();
}

void UITextField::setPlaceholder(std::optional<std::string> placeholder) {
    m_placeholder = std::move(placeholder);
    if (m_placeholder) {
        TextAttributes attributes;
        attributes.font = m_font;
        attributes.foregroundColor = kPlaceholderColor;
        m_attributedPlaceholder = AttributedString(*m_placeholder, attributes);
    } else {
        m_attributedPlaceholder.reset();
    }
    invalidateIntrinsicContentSize();
}

void UITextField::setAttributedPlaceholder(std::optional<AttributedString> placeholder) {
    m_attributedPlaceholder = std::move(placeholder);
    // Read from the member, because the argument has already been moved from.
    m_placeholder = m_attributedPlaceholder ? std::optional<std::string>(m_attributedPlaceholder->string())
                                            : std::nullopt;
    invalidateIntrinsicContentSize();
}

void UITextField::setFont(std::optional<UIFont> font) {
    m_font = font.value_or(UIFont());
    invalidateIntrinsicContentSize();
}

void UITextField::setBorderStyle(UITextBorderStyle style) {
    m_borderStyle = style;
    invalidateIntrinsicContentSize();
}

// The end itself is a valid position: in a text of 5 units, 3 moved by 2 gives 5, while 3 moved by
// 3 gives none. Offsets count UTF-16 units, so the result may fall inside a character.
std::optional<UITextPosition> UITextField::position(UITextPosition from, std::int64_t offset) const {
    const std::int64_t target = from.offset + offset;
    if (from.offset < 0 || target < 0 || target > endOfDocument().offset) {
        return std::nullopt;
    }
    return UITextPosition{target};
}

std::optional<UITextRange> UITextField::textRange(UITextPosition from, UITextPosition to) const {
    const std::int64_t end = endOfDocument().offset;
    if (from.offset < 0 || to.offset < 0 || from.offset > end || to.offset > end) {
        return std::nullopt;
    }
    return UITextRange{from, to};
}

void UITextField::setSelectedTextRange(std::optional<UITextRange> range) {
    if (!range) {
        return;
    }
    const std::int64_t end = endOfDocument().offset;
    const Range r = range->range();
    const std::int64_t lo = std::clamp<std::int64_t>(r.loc, 0, end);
    // The lower bound is lo, so the end can't come before the start. In a text of 5 units,
    // location 3 with length 4 becomes 3 to 5, and location 9 becomes an empty selection at 5.
    const std::int64_t hi = std::clamp<std::int64_t>(r.loc + r.len, lo, end);
    m_selection = {{lo}, {hi}};
    scrollToCaret();
}

bool UITextField::edit(Range range, const std::u16string& replacement) {
    // Keeps the field alive to the end of the call, since the delegate or a listener may drop the
    // last outside reference to it.
    auto keep = weak_from_this().lock();
    if (!rangeFits(range, static_cast<std::int64_t>(m_text.size()))) {
        fatal("text range outside the text field's text");
    }
    if (auto d = m_delegate.lock()) {
        if (auto allowed = d->textField(*this, range, textunits::toUtf8(replacement)); allowed && !*allowed) {
            return false;
        }
    }
    // The delegate may have changed the text while it was asked.
    if (!rangeFits(range, static_cast<std::int64_t>(m_text.size()))) {
        // Here a range that no longer fits is a quiet refusal, not a fatal error: it was valid
        // when the caller passed it. Only the fit is checked again, so the edit applies to
        // whatever text the delegate left.
        return false;
    }
    m_text.replace(static_cast<std::size_t>(range.loc), static_cast<std::size_t>(range.len), replacement);
    // Runs after the replacement, because the update takes the new text together with the old
    // range and the new length. A plain field drops the starts instead, and they are found again
    // if they are asked for.
    if (m_characterStarts && isSecureTextEntry()) {
        textunits::updateCharacterStarts(*m_characterStarts, m_text, range,
                                         static_cast<std::int64_t>(replacement.size()));
    } else {
        m_characterStarts.reset();
    }
    // The caret lands behind the inserted text: replacing 1 unit at 2 with 3 units puts it at 5.
    // It is set and scrolled to before didChangeByUser(), so listeners see text and caret in
    // agreement.
    const std::int64_t caret = range.loc + static_cast<std::int64_t>(replacement.size());
    m_selection = {{caret}, {caret}};
    scrollToCaret();
    didChangeByUser();
    return true;
}

void UITextField::didChangeByUser() {
    invalidateIntrinsicContentSize();
    sendActions(UIControlEvents::editingChanged);
    // shared_from_this() throws unless a shared_ptr owns the field, so a user edit needs a field
    // that is owned that way.
    NotificationCenter::defaultCenter()->post(kUITextFieldTextDidChangeNotification,
                                              std::static_pointer_cast<UITextField>(shared_from_this()));
}

bool UITextField::insertText(const std::string& text) {
    return edit(m_selection.range(), textunits::toUtf16(text));
}

bool UITextField::deleteBackward() {
    // No range means there is nothing to delete: the result is then false and the delegate isn't
    // asked.
    const auto range = textunits::backspaceRange(m_text, m_selection.range());
    return range && edit(*range, u"");
}

bool UITextField::deleteForward() {
    const auto range = textunits::deleteForwardRange(m_text, m_selection.range());
    return range && edit(*range, u"");
}

void UITextField::moveCaret(UITextCaretMove move) {
    const Range selected = m_selection.range();
    const std::int64_t caret = m_selection.end.offset;
    bool forward = false;
    switch (move) {
        case UITextCaretMove::up:
        case UITextCaretMove::lineStart:
            setCaret(0);
            return;
        case UITextCaretMove::down:
        case UITextCaretMove::lineEnd:
            setCaret(endOfDocument().offset);
            return;
        case UITextCaretMove::left:
        case UITextCaretMove::right:
            // Left and right are directions on screen, so a right-to-left paragraph swaps them:
            // right gives true != true, which is false, and the caret moves back in the text.
            forward = (move == UITextCaretMove::right) != textunits::paragraphIsRightToLeft(m_text, caret);
            break;
    }
    // A selection only collapses to the edge on the side of the move, with no further step: with 2
    // to 5 selected, forward gives 5 and backward gives 2.
    if (selected.len > 0) {
        setCaret(forward ? selected.end() : selected.loc);
    } else {
        setCaret(forward ? textunits::nextCharacterBoundary(m_text, caret)
                         : textunits::previousCharacterBoundary(m_text, caret));
    }
}

// Takes the offset as it is, without the clamping of setSelectedTextRange().
void UITextField::setCaret(std::int64_t offset) {
    m_selection = {{offset}, {offset}};
    scrollToCaret();
}

// The same test decides whether shownText() adds the mark and whether the offset conversions allow
// for its one unit. If they disagreed, caret and taps would be off by one bullet.
bool UITextField::shownTextIsMarked() const {
    return isSecureTextEntry() && !m_text.empty() && textunits::paragraphIsRightToLeft(m_text, 0);
}

std::u16string UITextField::shownText() const {
    if (!isSecureTextEntry()) {
        return m_text;
    }
    // One bullet per user-perceived character: a tap on a bullet counts in the same units.
    std::u16string bullets;
    if (shownTextIsMarked()) {
        bullets.push_back(u'\u200F');
    }
    bullets.append(characterStarts().size(), u'\u2022');
    return bullets;
}

// Fills the cache on first use, even from const methods. The reference points into that cache, so
// don't hold it across a change of the text.
const std::vector<std::int64_t>& UITextField::characterStarts() const {
    if (!m_characterStarts) {
        m_characterStarts = textunits::characterStarts(m_text);
    }
    return *m_characterStarts;
}

std::int64_t UITextField::shownOffset(std::int64_t offset) const {
    if (!isSecureTextEntry()) {
        return offset;
    }
    // A bullet for each character that starts before the offset.
    const std::vector<std::int64_t>& starts = characterStarts();
    // With starts 0, 2, 3, offset 3 has two characters before it and gives 2, or 3 behind a mark.
    // Offset 1, inside the first character, gives 1, the far side of its bullet.
    const auto before = std::lower_bound(starts.begin(), starts.end(), offset) - starts.begin();
    return (shownTextIsMarked() ? 1 : 0) + before;
}

std::int64_t UITextField::textOffset(std::int64_t shownOffset) const {
    if (!isSecureTextEntry()) {
        return shownOffset;
    }
    // The start of the character of the bullet at the offset; the text's end past the last.
    const std::vector<std::int64_t>& starts = characterStarts();
    // Undoes shownOffset(): with starts 0, 2, 3 in a text of 4 units and no mark, shown offset 2
    // gives 3 and shown offset 3 gives 4. An offset before the mark comes out as -1 and is taken
    // as the start.
    const std::int64_t bullet = shownOffset - (shownTextIsMarked() ? 1 : 0);
    if (bullet <= 0) {
        return 0;
    }
    return bullet < static_cast<std::int64_t>(starts.size()) ? starts[static_cast<std::size_t>(bullet)]
                                                             : static_cast<std::int64_t>(m_text.size());
}

Rect UITextField::textRect() const {
    CGFloat inset = 0;
    switch (m_borderStyle) {
        case UITextBorderStyle::roundedRect:
            inset = 7;
            break;
        case UITextBorderStyle::line:
        case UITextBorderStyle::bezel:
            inset = 4;
            break;
        case UITextBorderStyle::none:
            break;
    }
    return bounds().insetBy({0, inset, 0, inset});
}

Size UITextField::shownTextSize() const {
    return m_text.empty() ? Size{}
                          : TextMetrics::current()->size(AttributedString::fromUtf16(shownText()), m_font);
}

// An empty text measures zero, so the font's line height stands in and the caret keeps its full
// height.
Size UITextField::shownLineSize() const {
    const Size size = shownTextSize();
    return {size.width, std::max(size.height, m_font.lineHeight())};
}

bool UITextField::textOverflows() const {
    return shownLineSize().width > textRect().width();
}

bool UITextField::textTruncated() const {
    return !m_editing && !m_text.empty() && textOverflows();
}

CGFloat UITextField::alignmentShare() const {
    // The pf:: is needed: inside the class the plain name finds this member, not the free
    // function.
    return pf::alignmentShare(m_alignment, textunits::paragraphIsRightToLeft(m_text, 0));
}

Point UITextField::textOrigin() const {
    const Rect box = textRect();
    const Size text = shownTextSize();
    // With a box 100 wide and a text of 60, a share of 0.5 leaves 20 before the text. A text that
    // is too wide ignores the alignment and starts at the left edge, moved by the scroll.
    const CGFloat x = text.width <= box.width() ? box.minX() + (box.width() - text.width) * alignmentShare()
                                                : box.minX() - m_scrollX;
    // Centred by the text's own height, as a label centres its text.
    return {x, box.minY() + (box.height() - text.height) / 2};
}

CGFloat UITextField::caretLineX() const {
    if (m_text.empty()) {
        // Zero is enough for an empty text, because textOrigin() already puts a line of no width
        // at the aligned spot.
        return 0;
    }
    return TextMetrics::current()
        ->caretRect(AttributedString::fromUtf16(shownText()), m_font, TextContainer{},
                    TextCaret{shownOffset(m_selection.end.offset)})
        .origin.x;
}

std::optional<Rect> UITextField::caretRect() const {
    if (!m_editing || !m_selection.isEmpty()) {
        return std::nullopt;
    }
    const Rect box = textRect();
    const Point origin = textOrigin();
    // The caret is centred on the character edge, then kept inside the box so that it isn't cut
    // off at either end. The inner max keeps the upper bound from falling below the lower one in a
    // very narrow box, which std::clamp doesn't allow.
    const CGFloat x = std::clamp(origin.x + caretLineX() - kUITextCaretWidth / 2, box.minX(),
                                 std::max(box.minX(), box.maxX() - kUITextCaretWidth));
    // At least a line of the font high, centred in the box as the text is.
    const CGFloat height = shownLineSize().height;
    return Rect{x, box.minY() + (box.height() - height) / 2, kUITextCaretWidth, height};
}

void UITextField::scrollToCaret() {
    if (!m_editing) {
        m_scrollX = 0;
        return;
    }
    const CGFloat visible = textRect().width() - kUITextCaretWidth;
    const CGFloat width = shownLineSize().width;
    if (width <= textRect().width() || visible <= 0) {
        m_scrollX = 0;
        return;
    }
    const CGFloat x = caretLineX();
    // The scroll changes only when the caret leaves the view. With 98 visible and no scroll, a
    // caret at 150 scrolls to 52; moving it back to 40 then scrolls to 40, and anything between 52
    // and 150 would have left it alone.
    if (x - m_scrollX > visible) {
        m_scrollX = x - visible;
    }
    if (x - m_scrollX < 0) {
        m_scrollX = x;
    }
    // Pulls the scroll back when the text has become shorter, so no empty room stays behind its
    // end: a width of 120 with 98 visible allows at most 22.
    m_scrollX = std::clamp<CGFloat>(m_scrollX, 0, width - visible);
}

bool UITextField::replace(const UITextRange& range, const std::string& text) {
    return edit(range.range(), textunits::toUtf16(text));
}

void UITextField::userPressReturn() {
    auto keep = weak_from_this().lock();
    if (auto d = m_delegate.lock()) {
        if (auto allowed = d->textFieldShouldReturn(*this); allowed && !*allowed) {
            return;
        }
    }
    // Read before the actions are sent, so a handler that adds or removes actions can't change
    // whether this press resigns.
    const bool dismisses = intersects(allControlEvents(), UIControlEvents::editingDidEndOnExit);
    sendActions(UIControlEvents::editingDidEndOnExit);
    if (dismisses) {
        resignFirstResponder();
    }
}

void UITextField::userTapClearButton() {
    auto keep = weak_from_this().lock();
    if (auto d = m_delegate.lock()) {
        if (auto allowed = d->textFieldShouldClear(*this); allowed && !*allowed) {
            return;
        }
    }
    // Doesn't go through edit(), so the delegate gets the should-clear question and not the
    // should-change one. Listeners are told even if the text was already empty.
    m_text.clear();
    m_characterStarts.reset();
    m_selection = {};
    m_scrollX = 0;
    didChangeByUser();
}

bool UITextField::canBecomeFirstResponder() const {
    return isEnabled();
}

void UITextField::touchesEnded(const TouchSet& touches) {
    // Read before the base class handles the touch, as that may end the tracking.
    const bool wasTracking = isTracking();
    UIControl::touchesEnded(touches);
    if (!wasTracking || touches.empty()) {
        return;
    }
    const Point point = touches.front()->location(this);
    if (!pointInside(point)) {
        return;
    }
    const bool wasEditing = m_editing;
    if (!isFirstResponder()) {
        becomeFirstResponder();
    }
    // The delegate can refuse the session, which leaves m_editing false and the caret untouched.
    // An empty text has only one caret position.
    if (!m_editing || m_text.empty()) {
        return;
    }
    // The tap that starts editing was aimed at the text as it showed, cut short after its
    // start: a right-to-left text's start is at the right end of its line.
    if (!wasEditing) {
        // Replaces the scroll that the start of the session chose for a caret at the text's end.
        // For a line of 300 in a box of 100, a right-to-left text gets 200, which brings its right
        // end into view, and other texts get 0.
        const CGFloat hidden = std::max<CGFloat>(0, shownLineSize().width - textRect().width());
        m_scrollX = textunits::paragraphIsRightToLeft(m_text, 0) ? hidden : 0;
    }
    const Point origin = textOrigin();
    // Half the line height is passed as y, so only the tap's horizontal place decides, even when
    // it lands above or below the line.
    const TextCaret shown =
        TextMetrics::current()->caretIndex(AttributedString::fromUtf16(shownText()), m_font, TextContainer{},
                                           {point.x - origin.x, shownLineSize().height / 2});
    setCaret(textOffset(shown.index));
}

bool UITextField::shouldBeginEditingSession() {
    if (auto d = m_delegate.lock()) {
        if (auto allowed = d->textFieldShouldBeginEditing(*this); allowed && !*allowed) {
            return false;
        }
    }
    return true;
}

void UITextField::editingSessionDidBegin() {
    // Must be set before scrollToCaret(), which otherwise resets the scroll to 0. The caret is
    // placed before the delegate is called, so a selection the delegate makes there stays.
    m_editing = true;
    m_selection = {endOfDocument(), endOfDocument()};
    scrollToCaret();
    if (auto d = m_delegate.lock()) {
        d->textFieldDidBeginEditing(*this);
    }
    sendActions(UIControlEvents::editingDidBegin);
    NotificationCenter::defaultCenter()->post(kUITextFieldTextDidBeginEditingNotification,
                                              std::static_pointer_cast<UITextField>(shared_from_this()));
}

bool UITextField::shouldEndEditingSession() {
    if (auto d = m_delegate.lock()) {
        if (auto allowed = d->textFieldShouldEndEditing(*this); allowed && !*allowed) {
            return false;
        }
    }
    return true;
}

void UITextField::editingSessionDidEnd() {
    // Cleared before the delegate and listeners are told, so they already see a field that isn't
    // editing. The selection is kept, but the next session starts with the caret at the end.
    m_editing = false;
    m_scrollX = 0;
    if (auto d = m_delegate.lock()) {
        d->textFieldDidEndEditing(*this);
    }
    sendActions(UIControlEvents::editingDidEnd);
    NotificationCenter::defaultCenter()->post(kUITextFieldTextDidEndEditingNotification,
                                              std::static_pointer_cast<UITextField>(shared_from_this()));
}

Size UITextField::intrinsicContentSize() const {
    const auto metrics = TextMetrics::current();
    const std::string shown = m_text.empty() ? m_placeholder.value_or("") : text();
    const Size textSize = metrics->size(shown, m_font);
    const CGFloat padding = m_borderStyle == UITextBorderStyle::roundedRect ? 7 : 0;
    // The font's line height is the least height, so an empty field without a placeholder still
    // has room for a line. A rounded field with a text of 50.2 by 20, and a line no higher than
    // that, gives 65 by 34.
    const CGFloat height = std::max(textSize.height, m_font.lineHeight());
    return {std::ceil(textSize.width + 2 * padding), std::ceil(height + 2 * padding)};
}

std::optional<std::string> UITextField::dumpText() const {
    if (m_text.empty()) {
        return std::nullopt;
    }
    return text();
}

}  // namespace pf
