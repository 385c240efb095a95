/*
 * Runs a text view that limits its own length and enlarges short emoji-only text. make() installs
 * the view as its own delegate, so edits pass through textView() for the limit and
 * textViewDidChange() for the size, which then forwards the change to emojiDelegate. Text set in
 * code goes through setText(), which adjusts the size itself but does not check the limit.
 */
#include "Merrow/chatinputs/OVEmojiTextField.hpp"

#include <string>

#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/chatinputs/EmojiHelpers.hpp"
#include "NKExtensions/core/StringHelpers.hpp"
#include "platform/values/Text.hpp"

OVEmojiTextField::OVEmojiTextField(Key, const pf::Rect& frame, const pf::UIFont& font)
    : pf::UITextView(frame) {
    setFont(font);
    initialFontSize = font.pointSize();
}

std::shared_ptr<OVEmojiTextField> OVEmojiTextField::make(const pf::Rect& frame, const pf::UIFont& font) {
    auto view = std::make_shared<OVEmojiTextField>(Key{}, frame, font);
    // This needs a shared pointer to the view, which does not exist yet inside the constructor.
    // The qualified name selects the base class's setter.
    view->pf::UITextView::setDelegate(view);
    return view;
}

void OVEmojiTextField::setText(std::optional<std::string_view> text) {
    pf::UITextView::setText(text);
    // The size follows the text as the view now holds it, not the argument.
    adjustFontSize(this->text());
}

std::optional<bool> OVEmojiTextField::textView(pf::UITextView&, pf::Range range,
                                               const std::string& replacement) {
    const std::int64_t units = pf::text::utf16Length(replacement);
    // Lengths are UTF-16 units, so an emoji outside the basic plane counts as two or more. With 10
    // units, replacing 3 by 5 gives 10 - 3 + 5 = 12; a result equal to the limit is accepted.
    const std::int64_t length = attributedText().length() - range.len + units;
    if (length <= kMaxTextLength) {
        return std::nullopt;
    }
    ov::logUngated(pf::LogLevel::Warning, "The answer bar holds at most " + std::to_string(kMaxTextLength) +
                                              " characters: an edit of " + std::to_string(units) +
                                              " characters that would make its text " +
                                              std::to_string(length) + " characters long was not made");
    return false;
}

void OVEmojiTextField::textViewDidChange(pf::UITextView& textView) {
    adjustFontSize(text());
    if (auto delegate = emojiDelegate.lock()) {
        delegate->textViewDidChange(textView);
    }
}

void OVEmojiTextField::adjustFontSize(const std::optional<std::string>& text) {
    pf::CGFloat size = initialFontSize;
    if (text && ov::containsOnlyEmoji(*text)) {
        const auto count = nk::length(*text);
        if (count <= 3) {
            // The factor is worked out in single precision, then widened.
            const float factor = 2.0F / static_cast<float>(count) + 1.0F;
            // One emoji gives 2/1 + 1 = 3 times the initial size, two give 2 times, three about
            // 1.67; from four on the initial size returns.
            size = initialFontSize * static_cast<pf::CGFloat>(factor);
        }
    }
    // The size is derived from initialFontSize on each call, so repeated edits do not compound the
    // enlargement.
    setFont(font().withSize(size));
}
