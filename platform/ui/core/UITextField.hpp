// A one-line text input: text with placeholder, font, colour, alignment and border, the
// text-input traits, a weak delegate, UTF-16 positions and selection, and the user edits the
// keyboard makes.
//
// The text reads "" after nil is assigned. Setting the text in code sends nothing and puts the
// caret at its end, unless the text is the one the field holds. A user
// edit (insertText, deleteBackward, replace, and the paste and autofill drivers built on
// them) asks the delegate's should-change question with the UTF-16 range and replacement,
// then edits, then sends editingChanged, then posts UITextFieldTextDidChangeNotification with
// the field as sender. Becoming first responder asks should-begin, then calls did-begin,
// sends editingDidBegin and posts UITextFieldTextDidBeginEditingNotification; resigning
// mirrors it with should-end, did-end, editingDidEnd and the did-end notification.
// While editing, a tap in the text puts the caret at the nearest character edge, the arrow,
// Home and End keys move it and Delete erases after it; a text wider than the field shows on
// one unbroken line that scrolls sideways to keep the caret in view (caretRect, textOrigin).
// Where the text stands (its alignment, its paragraph's direction, a secure field's bullets
// and the sideways scroll) is decided by textOrigin alone: the renderer draws the shown text
// there, and the caret and taps are placed on that same line.
// Moving the caret sends nothing. The field keeps its input view and accessory (strongly).
// Main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/AttributedString.hpp"
#include "platform/gfx/UIFont.hpp"
#include "platform/ui/core/UIControl.hpp"
#include "platform/ui/core/UITextFieldDelegate.hpp"
#include "platform/ui/core/UITextInputTraitsMixin.hpp"
#include "platform/ui/core/UITextRange.hpp"

namespace pf {

inline constexpr const char* kUITextFieldTextDidBeginEditingNotification =
    "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* kUITextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline constexpr const char* kUITextFieldTextDidEndEditingNotification =
    "UITextFieldTextDidEndEditingNotification";

class UITextField : public UIControl, public UITextInputTraitsMixin {
public:
    explicit UITextField(const Rect& frame = Rect::zero());

    // --- content ---
    std::string text() const;
    virtual void setText(std::optional<std::string> text);
    const std::u16string& utf16Text() const { return m_text; }
    bool hasText() const { return !m_text.empty(); }
    const std::optional<std::string>& placeholder() const { return m_placeholder; }
    // Also replaces the attributed placeholder with the plain text.
    void setPlaceholder(std::optional<std::string> placeholder);
    const std::optional<AttributedString>& attributedPlaceholder() const { return m_attributedPlaceholder; }
    // Also sets the placeholder to its string.
    void setAttributedPlaceholder(std::optional<AttributedString> placeholder);
    const std::optional<UIColor>& textColor() const { return m_textColor; }
    void setTextColor(std::optional<UIColor> colour) { m_textColor = std::move(colour); }
    // The system font of 17 points unless set; nil restores it.
    const UIFont& font() const { return m_font; }
    void setFont(std::optional<UIFont> font);
    NSTextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(NSTextAlignment alignment) { m_alignment = alignment; }
    UITextBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(UITextBorderStyle style);
    UITextFieldViewMode clearButtonMode() const { return m_clearButtonMode; }
    void setClearButtonMode(UITextFieldViewMode mode) { m_clearButtonMode = mode; }

    // --- delegate (overridable: a subclass may keep the platform delegate to itself) ---
    virtual std::shared_ptr<UITextFieldDelegate> delegate() const { return m_delegate.lock(); }
    virtual void setDelegate(const std::shared_ptr<UITextFieldDelegate>& delegate) { m_delegate = delegate; }

    // --- positions (UTF-16) ---
    UITextPosition beginningOfDocument() const { return {0}; }
    UITextPosition endOfDocument() const { return {static_cast<std::int64_t>(m_text.size())}; }
    std::int64_t offset(UITextPosition from, UITextPosition to) const { return to.offset - from.offset; }
    // None when the result falls outside the text.
    std::optional<UITextPosition> position(UITextPosition from, std::int64_t offset) const;
    // None when either end lies outside the text.
    std::optional<UITextRange> textRange(UITextPosition from, UITextPosition to) const;
    std::optional<UITextRange> selectedTextRange() const { return m_selection; }
    // Clamped into the text.
    void setSelectedTextRange(std::optional<UITextRange> range);
    bool isEditing() const { return m_editing; }

    // --- user edits (the keyboard and the test drivers) ---
    // Replaces the selection with `text`. False when the delegate refused.
    bool insertText(const std::string& text);
    // Deletes the selection, or the character before the caret.
    virtual bool deleteBackward();
    // Deletes the selection, or the character after the caret.
    bool deleteForward();
    // Moves the caret (a selection collapses to its start or end); Up and the line's start go
    // to the start of the text, Down and the line's end to its end.
    void moveCaret(UITextCaretMove move);
    // Replaces `range`; a range outside the text is a programming error.
    bool replace(const UITextRange& range, const std::string& text);
    // The return key: should-return, then (when allowed) editingDidEndOnExit; a field with an
    // action for that event resigns.
    void userPressReturn();
    // The clear button: should-clear, then an empty text with editingChanged and the
    // text-did-change notification.
    void userTapClearButton();

    // --- responder ---
    bool canBecomeFirstResponder() const override;
    std::shared_ptr<UIView> inputView() const override { return m_inputView; }
    void setInputView(std::shared_ptr<UIView> view) { m_inputView = std::move(view); }
    std::shared_ptr<UIView> inputAccessoryView() const override { return m_inputAccessoryView; }
    void setInputAccessoryView(std::shared_ptr<UIView> view) { m_inputAccessoryView = std::move(view); }

    // --- what shows ---
    // The text as drawn: a secure field shows one bullet for each user-perceived character of
    // its text, behind a right-to-left mark when the text reads right to left (so that the
    // bullets run from the right, as its letters do).
    std::u16string shownText() const;
    // Where the text is drawn: the bounds inside the border.
    Rect textRect() const;
    // Where the shown text's unbroken line has its top-left corner: aligned in the text rect
    // (natural alignment: at the side the text's paragraph starts at), or, wider than it while
    // editing, scrolled sideways; centred in its height. The text is drawn there, unless
    // textTruncated().
    Point textOrigin() const;
    // Whether the shown text is wider than the text rect.
    bool textOverflows() const;
    // Whether the shown text is drawn cut short with "…" in the text rect: wider than it while
    // the field is not being edited.
    bool textTruncated() const;
    // Where the caret is drawn (bounds coordinates) while editing with nothing selected.
    std::optional<Rect> caretRect() const;

    Size intrinsicContentSize() const override;
    std::optional<std::string> dumpText() const override;
    // A tap that ends inside the field makes it first responder and puts the caret where it
    // ended.
    void touchesEnded(const TouchSet& touches) override;

protected:
    bool shouldBeginEditingSession() override;
    void editingSessionDidBegin() override;
    bool shouldEndEditingSession() override;
    void editingSessionDidEnd() override;
    bool showsKeyboard() const override { return true; }

private:
    bool edit(Range range, const std::u16string& replacement);
    void didChangeByUser();
    // UTF-16 offsets in the text and in the shown text (they differ in a secure field).
    std::int64_t shownOffset(std::int64_t offset) const;
    // Where the text's user-perceived characters start (a secure field shows a bullet for
    // each): found once, then kept up to date by each edit, which reads only the characters
    // around it.
    const std::vector<std::int64_t>& characterStarts() const;
    std::int64_t textOffset(std::int64_t shownOffset) const;
    // The shown text's size on one line, and the same at least a line of the font high.
    Size shownTextSize() const;
    Size shownLineSize() const;
    // The share of the room left in the text rect that stands before the text's line.
    CGFloat alignmentShare() const;
    // Whether the shown text starts with a direction mark (a right-to-left secure text).
    bool shownTextIsMarked() const;
    // The caret's x on the shown text's unbroken line.
    CGFloat caretLineX() const;
    void setCaret(std::int64_t offset);
    // Scrolls the text sideways the least needed to show the caret.
    void scrollToCaret();

    std::u16string m_text;
    // characterStarts(), once asked for; none after the text was set whole.
    mutable std::optional<std::vector<std::int64_t>> m_characterStarts;
    std::optional<std::string> m_placeholder;
    std::optional<AttributedString> m_attributedPlaceholder;
    std::optional<UIColor> m_textColor;
    UIFont m_font;
    NSTextAlignment m_alignment = NSTextAlignment::natural;
    UITextBorderStyle m_borderStyle = UITextBorderStyle::none;
    UITextFieldViewMode m_clearButtonMode = UITextFieldViewMode::never;
    std::weak_ptr<UITextFieldDelegate> m_delegate;
    UITextRange m_selection;
    bool m_editing = false;
    // How far the text is scrolled left while editing a text wider than the field.
    CGFloat m_scrollX = 0;
    std::shared_ptr<UIView> m_inputView;
    std::shared_ptr<UIView> m_inputAccessoryView;
};

}  // namespace pf
