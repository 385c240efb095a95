// The text view of the chat's text bar: while its text is made of one to three emoji and
// nothing else (characters counted as user-perceived characters, code points all emoji or
// zero-width joiners), its font grows to initialFontSize × (2 / n + 1) for n emoji; otherwise
// it has its initial size. The initial size is the font's size when the view is made, never
// updated.
//
// The view is its own platform delegate (made through make(), which connects it): after each
// user edit it adjusts the font, then tells `emojiDelegate`. Writing the text from code adjusts
// the font too but tells nobody. The emoji delegate is held weakly (its owner, the text bar,
// holds this view). Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Merrow/chatinputs/OVEmojiTextFieldDelegate.hpp"
#include "platform/gfx/UIFont.hpp"
#include "platform/ui/core/UITextView.hpp"
#include "platform/ui/core/UITextViewDelegate.hpp"

class OVEmojiTextField : public pf::UITextView, public pf::UITextViewDelegate {
protected:
    struct Key {
        explicit Key() = default;
    };

public:
    // Use make(); the key keeps the half-made view out of other hands.
    OVEmojiTextField(Key, const pf::Rect& frame, const pf::UIFont& font);
    // A view with `font` (its size becomes the initial size), its own platform delegate.
    static std::shared_ptr<OVEmojiTextField> make(const pf::Rect& frame, const pf::UIFont& font);

    pf::CGFloat initialFontSize = 0;
    std::weak_ptr<OVEmojiTextFieldDelegate> emojiDelegate;

    // Writes the text, then adjusts the font to it.
    void setText(std::optional<std::string_view> text) override;

    // The most UTF-16 units the bar's text holds. Each edit lays the whole text out again, and
    // so does each bubble that shows it once it is sent: beyond this a paste would hold the
    // main loop for seconds.
    static constexpr std::int64_t kMaxTextLength = 512 * 1024;
    // The platform delegate's question before a user edit: an edit that would make the text
    // longer than kMaxTextLength is not made, and says so in one warning line whatever the
    // framework's log switch says (the person at the window sees nothing happen).
    std::optional<bool> textView(pf::UITextView& textView, pf::Range range,
                                 const std::string& replacement) override;
    // The platform delegate's notice of a user edit: adjusts the font, then tells the emoji
    // delegate.
    void textViewDidChange(pf::UITextView& textView) override;
    // The emoji rule: the font at the enlarged or the initial size, same face.
    virtual void adjustFontSize(const std::optional<std::string>& text);
};
