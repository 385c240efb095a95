#include "Merrow/chatinputs/OVEmojiTextField.hpp"

#include "Merrow/chatinputs/EmojiHelpers.hpp"
#include "NKExtensions/core/StringHelpers.hpp"

OVEmojiTextField::OVEmojiTextField(Key, const pf::Rect& frame, const pf::UIFont& font)
    : pf::UITextView(frame) {
    setFont(font);
    initialFontSize = font.pointSize();
}

std::shared_ptr<OVEmojiTextField> OVEmojiTextField::make(const pf::Rect& frame, const pf::UIFont& font) {
    auto view = std::make_shared<OVEmojiTextField>(Key{}, frame, font);
    view->pf::UITextView::setDelegate(view);
    return view;
}

void OVEmojiTextField::setText(std::optional<std::string_view> text) {
    pf::UITextView::setText(text);
    adjustFontSize(this->text());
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
            size = initialFontSize * static_cast<pf::CGFloat>(factor);
        }
    }
    setFont(font().withSize(size));
}
