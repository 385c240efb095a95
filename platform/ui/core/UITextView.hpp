// A scrollable, multi-line text view: plain or attributed text with links, font, colour,
// alignment, traits, editable and selectable switches, the text-container inset, the
// character under a point and its fitting size, both laid out by TextMetrics.
//
// The text reads "" after nil is assigned. Setting `text` replaces the attributed text with
// the plain text in the view's font and colour; setting `attributedText` sets the text.
// User edits (insertText, deleteBackward, replace) ask should-change, edit, call
// textViewDidChange and post UITextViewTextDidChangeNotification; the setters call nothing.
// Becoming and resigning first responder call the delegate's begin and end methods and post
// the matching notifications. While editing, a tap puts the caret at the nearest character
// edge, the arrows move it a character or a line (Up and Down keep the column they started
// from), Home and End go to its line's ends and Delete erases after it; the view scrolls to
// keep the caret in view. Moving the caret calls nothing. The delegate is weak. Main thread.
//
// The text is laid out in one place, textContainerRect() with the view's alignment: the
// renderer draws it there, and the caret, taps, Up/Down and Home/End all measure it there. A
// caret where a line wraps inside a word stands at that line's end after End, a tap past the
// line's end or a letter typed there, and at the next line's start otherwise.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gfx/AttributedString.hpp"
#include "platform/gfx/TextMetrics.hpp"
#include "platform/gfx/UIFont.hpp"
#include "platform/ui/core/UIScrollView.hpp"
#include "platform/ui/core/UITextInputTraitsMixin.hpp"
#include "platform/ui/core/UITextRange.hpp"
#include "platform/ui/core/UITextViewDelegate.hpp"

namespace pf {

inline constexpr const char* kUITextViewTextDidBeginEditingNotification =
    "UITextViewTextDidBeginEditingNotification";
inline constexpr const char* kUITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline constexpr const char* kUITextViewTextDidEndEditingNotification =
    "UITextViewTextDidEndEditingNotification";

class UITextView : public UIScrollView, public UITextInputTraitsMixin {
public:
    explicit UITextView(const Rect& frame = Rect::zero());

    std::string text() const { return m_attributed.string(); }
    // The text is read, not kept: it is copied into the view's own storage.
    virtual void setText(std::optional<std::string_view> text);
    const AttributedString& attributedText() const { return m_attributed; }
    virtual void setAttributedText(std::optional<AttributedString> text);
    // The font set, else the system font of 12 points.
    UIFont font() const;
    void setFont(std::optional<UIFont> font);
    const std::optional<UIColor>& textColor() const { return m_textColor; }
    void setTextColor(std::optional<UIColor> colour);
    NSTextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(NSTextAlignment alignment) { m_alignment = alignment; }

    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable) { m_selectable = selectable; }
    const EdgeInsets& textContainerInset() const { return m_inset; }
    void setTextContainerInset(const EdgeInsets& inset);
    // Blank space at each end of a line inside the text container.
    CGFloat lineFragmentPadding() const { return m_lineFragmentPadding; }
    void setLineFragmentPadding(CGFloat padding);
    TextAttributes linkTextAttributes;

    std::shared_ptr<UITextViewDelegate> delegate() const { return m_textDelegate.lock(); }
    // Also the scroll-view delegate.
    void setDelegate(const std::shared_ptr<UITextViewDelegate>& delegate);

    Range selectedRange() const { return m_selection; }
    void setSelectedRange(Range range);
    bool isEditing() const { return m_editing; }

    // The index of the character at `point` (text-container coordinates, that is without the
    // container inset), in UTF-16 units; none where there is no character.
    std::optional<std::int64_t> characterIndex(Point point) const;
    // `size.width` wide and as high as the wrapped text with the insets.
    Size sizeThatFits(Size size) const override;
    // With scrolling off, the size of the text on unbroken lines (line feeds still break),
    // with the padding and insets, whatever the current frame; none otherwise.
    Size intrinsicContentSize() const override;
    // With scrolling off, the height of the text wrapped to `width`; none otherwise.
    Size intrinsicContentSizeForWidth(CGFloat width) const override;

    // --- user edits ---
    bool insertText(const std::string& text);
    bool deleteBackward();
    // Deletes the selection, or the character after the caret.
    bool deleteForward();
    bool replace(Range range, const std::string& text);
    // Moves the caret (a selection collapses to its start or end). Up on the first line goes to
    // the start of the text, Down on the last line to its end.
    void moveCaret(UITextCaretMove move);

    // Where the caret is drawn (content coordinates) while editing with nothing selected.
    std::optional<Rect> caretRect() const;
    // Where the text is laid out (content coordinates): inside the container inset and the
    // line fragment padding; its lines wrap to its width.
    Rect textContainerRect() const;

    bool canBecomeFirstResponder() const override { return m_editable; }
    std::shared_ptr<UIView> inputView() const override { return m_inputView; }
    void setInputView(std::shared_ptr<UIView> view) { m_inputView = std::move(view); }
    std::shared_ptr<UIView> inputAccessoryView() const override { return m_inputAccessoryView; }
    void setInputAccessoryView(std::shared_ptr<UIView> view) { m_inputAccessoryView = std::move(view); }
    std::optional<std::string> dumpText() const override;
    // A tap on an editable text view makes it first responder and puts the caret where it
    // ended.
    void touchesBegan(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    // Keeps the content size at the wrapped text's height, so that a text taller than the view
    // scrolls; while editing, a change of the view's size keeps the caret in view.
    void layoutSubviews() override;

protected:
    bool shouldBeginEditingSession() override;
    void editingSessionDidBegin() override;
    bool shouldEndEditingSession() override;
    void editingSessionDidEnd() override;
    bool showsKeyboard() const override { return m_editable; }

private:
    // `caretAtLineEnd`: the caret after the edit stands after the character before it (at a
    // line's end where a line wraps inside a word); else it keeps its side.
    bool edit(Range range, const std::u16string& replacement, bool caretAtLineEnd = true);
    // The text's container for the metrics: its width and the view's alignment.
    TextContainer container() const;
    TextAttributes typingAttributes() const;
    CGFloat containerWidth(CGFloat viewWidth) const;
    // The wrapped text's height at a container width, measured once per text, font, metrics
    // backend and width: layout asks the same question many times per pass.
    CGFloat measuredTextHeight(CGFloat width) const;
    // The content size for the current bounds: their width by the height of the text, brought
    // within the offset limits.
    void followTextSize();
    // Scrolls the least needed to show the line of the caret with the container inset below it.
    void scrollCaretToVisible();
    // The caret's box in the laid-out text (text-container coordinates, without the padding).
    Rect caretBox(TextCaret caret) const;
    void setCaret(TextCaret caret);

    AttributedString m_attributed;
    std::optional<UIFont> m_font;
    std::optional<UIColor> m_textColor;
    NSTextAlignment m_alignment = NSTextAlignment::natural;
    bool m_editable = true;
    bool m_selectable = true;
    EdgeInsets m_inset{8, 0, 8, 0};
    CGFloat m_lineFragmentPadding = 5;
    std::weak_ptr<UITextViewDelegate> m_textDelegate;
    // What measuredTextHeight() measured last: the text, font and backend it measured with,
    // and the heights at the last few widths.
    struct MeasuredText {
        AttributedString text;
        UIFont font;
        std::shared_ptr<TextMetrics> metrics;
        std::vector<std::pair<CGFloat, CGFloat>> heights;
    };
    mutable std::optional<MeasuredText> m_measured;
    Range m_selection{0, 0};
    // Whether a caret where a line wraps inside a word stands at that line's end.
    bool m_caretAtLineEnd = false;
    bool m_editing = false;
    // The column that Up and Down keep, from the first of a run of them.
    std::optional<CGFloat> m_caretColumn;
    // The bounds size at the last layout pass.
    Size m_laidOutSize;
    std::shared_ptr<UIView> m_inputView;
    std::shared_ptr<UIView> m_inputAccessoryView;
};

}  // namespace pf
