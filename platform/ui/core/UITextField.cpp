#include "platform/ui/core/UITextField.hpp"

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
    m_text = textunits::toUtf16(text.value_or(""));
    m_selection = {endOfDocument(), endOfDocument()};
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
    const std::int64_t hi = std::clamp<std::int64_t>(r.loc + r.len, lo, end);
    m_selection = {{lo}, {hi}};
}

bool UITextField::edit(Range range, const std::u16string& replacement) {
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
        return false;
    }
    m_text.replace(static_cast<std::size_t>(range.loc), static_cast<std::size_t>(range.len), replacement);
    const std::int64_t caret = range.loc + static_cast<std::int64_t>(replacement.size());
    m_selection = {{caret}, {caret}};
    didChangeByUser();
    return true;
}

void UITextField::didChangeByUser() {
    invalidateIntrinsicContentSize();
    sendActions(UIControlEvents::editingChanged);
    NotificationCenter::defaultCenter()->post(kUITextFieldTextDidChangeNotification,
                                              std::static_pointer_cast<UITextField>(shared_from_this()));
}

bool UITextField::insertText(const std::string& text) {
    return edit(m_selection.range(), textunits::toUtf16(text));
}

bool UITextField::deleteBackward() {
    const auto range = textunits::backspaceRange(m_text, m_selection.range());
    return range && edit(*range, u"");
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
    m_text.clear();
    m_selection = {};
    didChangeByUser();
}

bool UITextField::canBecomeFirstResponder() const {
    return isEnabled();
}

void UITextField::touchesEnded(const TouchSet& touches) {
    const bool wasTracking = isTracking();
    UIControl::touchesEnded(touches);
    if (wasTracking && !touches.empty() && pointInside(touches.front()->location(this)) &&
        !isFirstResponder()) {
        becomeFirstResponder();
    }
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
    m_editing = true;
    m_selection = {endOfDocument(), endOfDocument()};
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
    m_editing = false;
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
