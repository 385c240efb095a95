// What the keys of a keyboard do to a text input: typed text goes in one edit per
// user-perceived character at the selection, text committed at once (a paste, an input
// method's commit) in one edit of the whole text, Backspace deletes backwards, Return takes the
// field's return path (a text view gets a line feed), Delete deletes forwards, the arrows,
// Home and End move the caret. Each goes through the input's user-edit
// path (should-change, edit, change event or delegate call, notification). The window's
// keyboard entry and the typing drivers of the test kit share these. Main thread.
#pragma once

#include <string>

#include "platform/ui/core/UITextRange.hpp"

namespace pf {

class UIResponder;
class UITextField;
class UITextView;

namespace keys {

void type(UITextField& field, const std::string& text);
void type(UITextView& view, const std::string& text);
void backspace(UITextField& field);
void backspace(UITextView& view);
void pressReturn(UITextField& field);
void pressReturn(UITextView& view);

// The same for whichever responder has the keyboard; false when it is not a text input.
bool type(UIResponder& responder, const std::string& text);
// `text` as one edit at the selection, checked as a whole by the input's should-change: it
// costs in proportion to the text, where typing it costs each character's edit.
bool commit(UIResponder& responder, const std::string& text);
bool backspace(UIResponder& responder);
bool pressReturn(UIResponder& responder);
bool deleteForward(UIResponder& responder);
bool moveCaret(UIResponder& responder, UITextCaretMove move);

}  // namespace keys
}  // namespace pf
