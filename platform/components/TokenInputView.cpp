/*
 * Lays out token labels and a text field in wrapping rows, and turns edits of that field into
 * token selection, removal and delegate reports. The inner field finds its token view through its
 * superview, so its events arrive only after installSubviews() has run. m_tokens and m_tokenLabels
 * run in parallel, with a token and its label at the same index, and m_selected is an index into
 * both. Adding or removing a token ends in layoutTokens(), which places the views and reports a
 * changed height.
 */
#include "platform/components/TokenInputView.hpp"

#include <algorithm>
#include <limits>

#include "platform/geom/OptionSet.hpp"

namespace pf {

namespace {

constexpr CGFloat kTokenHorizontalInset = 4;

}  // namespace

bool TokenTextField::deleteBackward() {
    if (text().empty()) {
        if (auto owner = std::dynamic_pointer_cast<TokenInputView>(superview())) {
            owner->textFieldDidDeleteBackwardWhenEmpty();
        }
        // The field itself deleted nothing, whatever the token view did with the backspace.
        return false;
    }
    return UITextField::deleteBackward();
}

void TokenTextField::sendActions(UIControlEvents events) {
    // An action may release the field; this reference keeps it alive for the superview lookup
    // after the actions have run.
    auto keep = weak_from_this().lock();
    UITextField::sendActions(events);
    if (intersects(events, UIControlEvents::editingChanged)) {
        if (auto owner = std::dynamic_pointer_cast<TokenInputView>(superview())) {
            owner->textFieldDidChange();
        }
    }
}

TokenInputView::TokenInputView(const Rect& frame) : UIView(frame) {
    m_fieldNameLabel = UIView::make<UILabel>();
    m_fieldNameLabel->setHidden(true);
    m_fieldNameLabel->setTextColor(UIColor::lightGray());
    m_textField = UIView::make<TokenTextField>();
    m_textField->setBackgroundColor(UIColor::clear());
    m_bottomBorder = UIView::make();
    m_bottomBorder->setBackgroundColor(UIColor::lightGray());
    m_bottomBorder->setHidden(true);
}

const std::shared_ptr<TokenTextField>& TokenInputView::textField() {
    installSubviews();
    return m_textField;
}

void TokenInputView::installSubviews() {
    // Views can only take subviews once they are shared, so the parts go in on first use.
    if (m_textField->superview().get() == this) {
        return;
    }
    addSubview(m_fieldNameLabel);
    addSubview(m_textField);
    addSubview(m_bottomBorder);
}

void TokenInputView::didMoveToSuperview() {
    UIView::didMoveToSuperview();
    installSubviews();
}

void TokenInputView::setFieldName(std::optional<std::string> name) {
    m_fieldName = std::move(name);
    m_fieldNameLabel->setText(m_fieldName);
    m_fieldNameLabel->setHidden(!m_fieldName || m_fieldName->empty());
    setNeedsLayout();
}

void TokenInputView::setPlaceholderText(std::optional<std::string> text) {
    m_placeholderText = std::move(text);
    updatePlaceholder();
}

void TokenInputView::setDrawBottomBorder(bool draw) {
    m_drawBottomBorder = draw;
    m_bottomBorder->setHidden(!draw);
}

void TokenInputView::addToken(const std::shared_ptr<Token>& token) {
    if (!token) {
        return;
    }
    for (const auto& held : m_tokens) {
        if (held == token || held->isEqual(*token)) {
            return;
        }
    }
    // A delegate callback may drop the last outside reference to this view; `keep` holds it until
    // the layout at the end is done.
    auto keep = std::static_pointer_cast<TokenInputView>(shared_from_this());
    installSubviews();
    selectToken(std::nullopt);
    auto label = UIView::make<UILabel>();
    label->setText(token->displayText);
    label->setTextAlignment(NSTextAlignment::center);
    m_tokens.push_back(token);
    m_tokenLabels.push_back(label);
    addSubview(label);
    restyleTokens();
    updatePlaceholder();
    m_textField->setText("");
    if (auto d = m_delegate.lock()) {
        d->tokenInputViewDidAddToken(*this, token);
    }
    // Locked afresh, because the callback above may have replaced or released the delegate.
    if (auto d = m_delegate.lock()) {
        d->tokenInputViewDidChangeText(*this, std::string());
    }
    layoutTokens();
}

void TokenInputView::removeToken(const std::shared_ptr<Token>& token) {
    auto it = std::find_if(m_tokens.begin(), m_tokens.end(), [&](const std::shared_ptr<Token>& held) {
        return held == token || (token && held->isEqual(*token));
    });
    if (it == m_tokens.end()) {
        return;
    }
    auto keep = std::static_pointer_cast<TokenInputView>(shared_from_this());
    const auto index = static_cast<std::size_t>(it - m_tokens.begin());
    // A copy, since the delegate receives the token after the list has let go of it. `token` may
    // itself refer to an element of m_tokens, as on the backspace path, so it must not be read
    // after the erase.
    auto removed = m_tokens[index];
    m_tokenLabels[index]->removeFromSuperview();
    m_tokens.erase(m_tokens.begin() + static_cast<std::ptrdiff_t>(index));
    m_tokenLabels.erase(m_tokenLabels.begin() + static_cast<std::ptrdiff_t>(index));
    // Later tokens move down by one index, so a kept selection could mark the wrong token or point
    // past the end.
    m_selected.reset();
    restyleTokens();
    updatePlaceholder();
    if (auto d = m_delegate.lock()) {
        d->tokenInputViewDidRemoveToken(*this, removed);
    }
    layoutTokens();
}

std::optional<std::string> TokenInputView::text() const {
    auto typed = m_textField->text();
    if (typed.empty()) {
        return std::nullopt;
    }
    return typed;
}

void TokenInputView::textFieldDidDeleteBackwardWhenEmpty() {
    if (m_tokens.empty()) {
        return;
    }
    // With three tokens and no selection, the first backspace selects index 2, the second removes
    // that token and clears the selection, and a third selects index 1.
    if (m_selected) {
        removeToken(m_tokens[*m_selected]);
    } else {
        selectToken(m_tokens.size() - 1);
    }
}

void TokenInputView::textFieldDidChange() {
    // Typing calls off a pending removal: the next backspace in empty text selects a token again
    // instead of removing one.
    selectToken(std::nullopt);
    if (auto d = m_delegate.lock()) {
        d->tokenInputViewDidChangeText(*this, m_textField->text());
    }
}

void TokenInputView::selectToken(std::optional<std::size_t> index) {
    if (m_selected == index) {
        return;
    }
    m_selected = index;
    restyleTokens();
}

void TokenInputView::restyleTokens() {
    const UIColor tint = tintColor();
    for (std::size_t i = 0; i < m_tokenLabels.size(); ++i) {
        // An empty m_selected equals no index, so then no label is drawn inverted.
        const bool selected = m_selected == i;
        m_tokenLabels[i]->setTextColor(selected ? UIColor::white() : tint);
        m_tokenLabels[i]->setBackgroundColor(selected ? tint : UIColor::clear());
        m_tokenLabels[i]->layer()->setCornerRadius(3);
    }
}

void TokenInputView::updatePlaceholder() {
    m_textField->setPlaceholder(m_tokens.empty() ? m_placeholderText : std::nullopt);
}

Size TokenInputView::intrinsicContentSize() const {
    // The height comes from the last layoutTokens() and is not measured here; before any layout it
    // is that of one row, 10 + 25 + 10 = 45.
    return {-1, m_contentHeight};
}

void TokenInputView::layoutSubviews() {
    installSubviews();
    UIView::layoutSubviews();
    layoutTokens();
}

void TokenInputView::tintColorDidChange() {
    restyleTokens();
}

void TokenInputView::touchesEnded(const TouchSet& touches) {
    UIView::touchesEnded(touches);
    beginEditing();
}

void TokenInputView::layoutTokens() {
    const CGFloat width = bounds().size.width;
    // Before the view has a width, nothing wraps.
    const CGFloat right = width > 0 ? width - kPaddingRight : std::numeric_limits<CGFloat>::max();
    CGFloat x = kPaddingLeft;
    CGFloat y = kPaddingTop;
    // An item wraps only when something already stands in its row, so one wider than the whole row
    // stays at the left edge instead of leaving an empty row above it.
    auto place = [&](UIView& view, CGFloat itemWidth) {
        if (x > kPaddingLeft && x + itemWidth > right) {
            x = kPaddingLeft;
            y += kRowHeight;
        }
        view.setFrame({x, y, itemWidth, kRowHeight});
        x += itemWidth + kTokenSpacing;
    };
    if (!m_fieldNameLabel->isHidden()) {
        place(*m_fieldNameLabel, m_fieldNameLabel->intrinsicContentSize().width);
    }
    for (const auto& label : m_tokenLabels) {
        place(*label, label->intrinsicContentSize().width + 2 * kTokenHorizontalInset);
    }
    // In a view 200 wide, right is 184. Two labels 68 wide move x from 8 to 80 and then 152; 152 +
    // 56 passes 184, so the field drops to y = 35 with width 184 - 8 = 176, and the content height
    // becomes 35 + 25 + 10 = 70.
    if (x > kPaddingLeft && x + kMinimumTextFieldWidth > right) {
        x = kPaddingLeft;
        y += kRowHeight;
    }
    const CGFloat fieldWidth =
        width > 0 ? std::max(kMinimumTextFieldWidth, right - x) : kMinimumTextFieldWidth;
    m_textField->setFrame({x, y, fieldWidth, kRowHeight});
    m_contentHeight = y + kRowHeight + kPaddingBottom;
    m_bottomBorder->setFrame({0, std::max<CGFloat>(0, bounds().size.height - 0.5), width, 0.5});
    // The height is stored before the calls out, so a layout pass they set off does not report the
    // same value again. m_reportedHeight starts empty, so the first pass reports its height too.
    if (m_reportedHeight != m_contentHeight) {
        m_reportedHeight = m_contentHeight;
        invalidateIntrinsicContentSize();
        if (auto d = m_delegate.lock()) {
            d->tokenInputViewDidChangeHeightTo(*this, m_contentHeight);
        }
    }
}

}  // namespace pf
