// What the emoji text view tells its owner: every user edit, after the font has been adjusted.
// The text bar adopts it. Main thread.
#pragma once

#include "platform/ui/core/UITextView.hpp"

class OVEmojiTextFieldDelegate {
public:
    virtual ~OVEmojiTextFieldDelegate() = default;
    virtual void textViewDidChange(pf::UITextView& textView) = 0;

protected:
    OVEmojiTextFieldDelegate() = default;
    OVEmojiTextFieldDelegate(const OVEmojiTextFieldDelegate&) = default;
    OVEmojiTextFieldDelegate& operator=(const OVEmojiTextFieldDelegate&) = default;
};
