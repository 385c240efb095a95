#include "platform/testkit/ui/TextInputDriver.hpp"

#include "platform/values/Text.hpp"

namespace pf::test {

void type(UITextField& field, const std::string& characters) {
    const std::int64_t n = text::graphemeCount(characters);
    for (std::int64_t i = 0; i < n; ++i) {
        field.insertText(text::graphemeSubstring(characters, i, 1));
    }
}

void type(UITextView& view, const std::string& characters) {
    const std::int64_t n = text::graphemeCount(characters);
    for (std::int64_t i = 0; i < n; ++i) {
        view.insertText(text::graphemeSubstring(characters, i, 1));
    }
}

void paste(UITextField& field, const std::string& text) {
    field.insertText(text);
}
void paste(UITextView& view, const std::string& text) {
    view.insertText(text);
}

void backspace(UITextField& field, int count) {
    for (int i = 0; i < count; ++i) {
        field.deleteBackward();
    }
}

void backspace(UITextView& view, int count) {
    for (int i = 0; i < count; ++i) {
        view.deleteBackward();
    }
}

void replace(UITextField& field, Range range, const std::string& text) {
    field.replace(UITextRange{{range.loc}, {range.end()}}, text);
}

void replace(UITextView& view, Range range, const std::string& text) {
    view.replace(range, text);
}

void autofill(UITextField& field, const std::string& text) {
    field.replace(UITextRange{field.beginningOfDocument(), field.endOfDocument()}, text);
}

void pressReturn(UITextField& field) {
    field.userPressReturn();
}
void pressReturn(UITextView& view) {
    view.insertText("\n");
}

void tapClearButton(UITextField& field) {
    field.userTapClearButton();
}

}  // namespace pf::test
