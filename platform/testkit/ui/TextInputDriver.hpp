// Typing for tests: what the keyboard does to the first responder's text. Each call goes
// through the text input's user-edit path (should-change, edit, change event or delegate
// call, notification). Main thread.
#pragma once

#include <string>

#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UITextView.hpp"

namespace pf::test {

// One edit per user-perceived character, at the selection.
void type(UITextField& field, const std::string& text);
void type(UITextView& view, const std::string& text);
// The whole text as one edit at the selection.
void paste(UITextField& field, const std::string& text);
void paste(UITextView& view, const std::string& text);
// `count` presses of the delete key.
void backspace(UITextField& field, int count = 1);
void backspace(UITextView& view, int count = 1);
// Replaces a UTF-16 range in one edit.
void replace(UITextField& field, Range range, const std::string& text);
void replace(UITextView& view, Range range, const std::string& text);
// Autofill: the suggestion replaces the whole text in one edit.
void autofill(UITextField& field, const std::string& text);
// The return key: the field's return path; a text view gets a line feed.
void pressReturn(UITextField& field);
void pressReturn(UITextView& view);
// The clear button of a field.
void tapClearButton(UITextField& field);

}  // namespace pf::test
