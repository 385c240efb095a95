// The typed-text keyboard: a fixed-size keyboard that slides the typed-text screen into the
// input slot, hosting the validated one-line bar or the growing bar (by `type`) dressed by
// `textMode`, and answers with what the user sent, trimmed of spaces and tabs at both ends: for
// a question that asks for a number, a text that reads in full as a finite number goes out as a
// number (with the trimmed text as its formatted value); any other answer goes out as a text,
// secured when the mode hides the entry.
//
// Owned by whoever shows it (the conversation screen). It owns its screen (`mainController`)
// from show() until it is released; the screen's closure holds the keyboard weakly. Main
// thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "DORavuZuzodad/values/NFBTextFieldMode.hpp"
#include "Merrow/chatinputs/OVSlotKeyboard.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/inputcontract/OVInputType.hpp"
#include "Merrow/inputcontract/OVTextFieldType.hpp"

class OVTextInputKeyboard : public OVSlotKeyboard {
public:
    OVTextInputKeyboard() = default;
    OVTextInputKeyboard(OVTextFieldType type, std::shared_ptr<NFBTextFieldMode> textMode,
                        std::optional<std::string> placeholder)
        : textMode(std::move(textMode)), type(std::move(type)), placeholder(std::move(placeholder)) {}

    // The traits of the field; set by the initialiser.
    std::shared_ptr<NFBTextFieldMode> textMode;
    // Which bar the screen hosts; set by the initialiser.
    std::optional<OVTextFieldType> type;
    // The question's placeholder.
    std::optional<std::string> placeholder;
    // The typed-text screen, from show() on.
    std::shared_ptr<pf::UIViewController> mainController;

    // Stores the closure, builds the typed-text screen and slides it into the slot.
    void show(const std::shared_ptr<pf::UIViewController>& presenting,
              OVInputSendClosure didSendClosure) override;
    // Slides the screen out of the slot and takes it from its parent; the keyboard keeps it.
    void hide() override;
};

namespace ov {

// The answer for the text `typed` that a typed-text bar sent: the text trimmed of spaces (every
// space separator) and tabs at both ends, line breaks kept. When the question asks for a number
// (`asksNumber`) and the entry is not secured, a trimmed text that reads in full as a finite
// double in the locale-independent notation (sign, digits with '.', exponent, or hexadecimal)
// is a number, with the trimmed text as formatted value; anything else is a text, hidden as
// `secured` says. A secured entry is never a number, so it keeps its mask, and a phone number
// or a name made of digits keeps its text as typed.
OVMessageContent typedTextAnswer(std::string_view typed, bool secured, bool asksNumber);

// Whether a keyboard dressed by `mode` asks for a number: its keyboard is a number or decimal
// pad (the number kind of question).
bool asksNumber(const NFBTextFieldMode& mode);

}  // namespace ov
