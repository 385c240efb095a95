// A bundle of text-input traits for one kind of single-line entry: capitalisation, correction,
// spell checking, keyboard, return key, secure entry, clear button and autofill content type.
//
// The form's text rows apply a mode to their field, and the chat's typed-text keyboard picks
// one per kind of answer (names, e-mail, password, phone, plain text). The factories start from
// the plain traits of the constructor and change only what their kind needs; a content type is
// declared only when asked (`withContent`) and when the running system knows it, as read from
// pf::PlatformInfo::osMajor. Every field is plain and settable. Modes are shared by reference
// (std::shared_ptr): a change made after a mode was handed over shows wherever it is held.
// Main thread, like the fields that apply it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/geom/TextInputTraits.hpp"
#include "platform/geom/UIEnums.hpp"
#include "platform/runtime/NSObject.hpp"

class NFBTextFieldMode : public pf::NSObject {
public:
    // The plain traits: sentence capitalisation, default correction, spell checking, keyboard
    // and return key, automatic return-key management, no secure entry, a clear button while
    // editing and no content type.
    NFBTextFieldMode() = default;

    pf::UITextAutocapitalizationType autocapitalizationType = pf::UITextAutocapitalizationType::sentences;
    pf::UITextAutocorrectionType autocorrectionType = pf::UITextAutocorrectionType::default_;
    pf::UITextSpellCheckingType spellCheckingType = pf::UITextSpellCheckingType::default_;
    pf::UIKeyboardType keyboardType = pf::UIKeyboardType::default_;
    // When true, the text cell chooses the return key itself (Next or Done) each time its field
    // starts editing, instead of using `returnKeyType` unchanged.
    bool automaticReturnKeyManagement = true;
    pf::UIReturnKeyType returnKeyType = pf::UIReturnKeyType::default_;
    bool isSecureTextEntry = false;
    pf::UITextFieldViewMode clearButtonMode = pf::UITextFieldViewMode::whileEditing;
    // One of the pf::UITextContentType names, or none.
    std::optional<std::string> textContentType;

    // The seven platform traits of the mode as the platform reads them; the traits a mode does
    // not carry (keyboard appearance, automatic enabling of the return key) keep the platform's
    // defaults.
    pf::TextInputTraits textInputTraits() const;

    // The plain traits of the constructor.
    static std::shared_ptr<NFBTextFieldMode> standardText();
    // No capitalisation, correction or spell checking, the e-mail keyboard; content type
    // e-mail address from system 10.
    static std::shared_ptr<NFBTextFieldMode> email(bool withContent = true);
    // No capitalisation, correction or spell checking, the default keyboard, secure entry;
    // content type password from system 11.
    static std::shared_ptr<NFBTextFieldMode> password(bool withContent = true);
    // Word capitalisation, no correction or spell checking, the ASCII-capable keyboard;
    // content type family name from system 10.
    static std::shared_ptr<NFBTextFieldMode> familyName(bool withContent = true);
    // As familyName, with the content type given name.
    static std::shared_ptr<NFBTextFieldMode> givenName(bool withContent = true);
    // No capitalisation, correction or spell checking, the phone pad; content type telephone
    // number from system 10.
    static std::shared_ptr<NFBTextFieldMode> phone(bool withContent = true);
};
