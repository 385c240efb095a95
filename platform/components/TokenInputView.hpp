// A token input field: a row of tokens (small labels) before a one-line text field, wrapping
// onto further rows as the tokens grow, with an optional field name before the first token,
// a placeholder shown while the field holds no token, and an optional bottom border line.
//
// Adding a token that equals one already held (same display text and the same context
// object) is ignored. Otherwise the field shows it, empties its typed text, reports
// token-added, then text-changed with the empty text, and lays itself out again. Backspace in
// the empty text selects the last token; a second backspace removes the selected token and
// reports token-removed. Typed text is reported on every change. Whenever a layout pass
// gives a content height other than the last one reported, the height is reported. Tokens
// are drawn in the view's tint colour (the selected one inverted).
//
// The view owns its tokens, their labels and its inner text field; the delegate is weak.
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/NSObject.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

class TokenInputView;

// One token: the text it shows and the object it stands for.
class Token : public NSObject {
public:
    Token() = default;
    Token(std::string displayText, std::shared_ptr<NSObject> context)
        : displayText(std::move(displayText)), context(std::move(context)) {}

    std::string displayText;
    std::shared_ptr<NSObject> context;

    // Same display text and the same context object.
    bool isEqual(const Token& other) const {
        return displayText == other.displayText && context == other.context;
    }
};

class TokenInputViewDelegate {
public:
    virtual ~TokenInputViewDelegate() = default;
    virtual void tokenInputViewDidChangeText(TokenInputView&, const std::optional<std::string>& /*text*/) {}
    virtual void tokenInputViewDidAddToken(TokenInputView&, const std::shared_ptr<Token>&) {}
    virtual void tokenInputViewDidRemoveToken(TokenInputView&, const std::shared_ptr<Token>&) {}
    virtual void tokenInputViewDidChangeHeightTo(TokenInputView&, CGFloat /*height*/) {}
};

// The field's inner text field: it hands a backspace in the empty text to its token view.
class TokenTextField : public UITextField {
public:
    using UITextField::UITextField;
    bool deleteBackward() override;
    void sendActions(UIControlEvents events) override;
};

class TokenInputView : public UIView {
public:
    static constexpr CGFloat kPaddingTop = 10;
    static constexpr CGFloat kPaddingBottom = 10;
    static constexpr CGFloat kPaddingLeft = 8;
    static constexpr CGFloat kPaddingRight = 16;
    static constexpr CGFloat kRowHeight = 25;
    static constexpr CGFloat kTokenSpacing = 4;
    static constexpr CGFloat kMinimumTextFieldWidth = 56;

    explicit TokenInputView(const Rect& frame = Rect::zero());

    std::shared_ptr<TokenInputViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<TokenInputViewDelegate>& delegate) { m_delegate = delegate; }

    // A label before the tokens (none or empty: no label).
    const std::optional<std::string>& fieldName() const { return m_fieldName; }
    void setFieldName(std::optional<std::string> name);
    // Shown by the inner field only while no token is held.
    const std::optional<std::string>& placeholderText() const { return m_placeholderText; }
    void setPlaceholderText(std::optional<std::string> text);
    bool drawBottomBorder() const { return m_drawBottomBorder; }
    void setDrawBottomBorder(bool draw);

    const std::vector<std::shared_ptr<Token>>& allTokens() const { return m_tokens; }
    void addToken(const std::shared_ptr<Token>& token);
    // Removes the token (by identity or equality); reports token-removed when one was held.
    void removeToken(const std::shared_ptr<Token>& token);
    // The token that a backspace selected, if any.
    std::optional<std::size_t> selectedTokenIndex() const { return m_selected; }

    // The typed text; none while it is empty.
    std::optional<std::string> text() const;
    const std::shared_ptr<TokenTextField>& textField();
    bool isEditing() const { return m_textField->isFirstResponder(); }
    void beginEditing() { textField()->becomeFirstResponder(); }
    void endEditing() { m_textField->resignFirstResponder(); }

    // The height the tokens and the text field take at the current width.
    CGFloat contentHeight() const { return m_contentHeight; }

    Size intrinsicContentSize() const override;
    void layoutSubviews() override;
    void tintColorDidChange() override;
    void touchesEnded(const TouchSet& touches) override;
    void didMoveToSuperview() override;

private:
    void installSubviews();
    friend class TokenTextField;
    void textFieldDidDeleteBackwardWhenEmpty();
    void textFieldDidChange();
    void selectToken(std::optional<std::size_t> index);
    void restyleTokens();
    void updatePlaceholder();
    void layoutTokens();

    std::weak_ptr<TokenInputViewDelegate> m_delegate;
    std::optional<std::string> m_fieldName;
    std::optional<std::string> m_placeholderText;
    bool m_drawBottomBorder = false;
    std::vector<std::shared_ptr<Token>> m_tokens;
    std::vector<std::shared_ptr<UILabel>> m_tokenLabels;
    std::optional<std::size_t> m_selected;
    std::shared_ptr<UILabel> m_fieldNameLabel;
    std::shared_ptr<TokenTextField> m_textField;
    std::shared_ptr<UIView> m_bottomBorder;
    CGFloat m_contentHeight = kPaddingTop + kRowHeight + kPaddingBottom;
    std::optional<CGFloat> m_reportedHeight;
};

}  // namespace pf
