// The traits of a text input as one value: what keyboard it asks for and how the system
// treats the typed text. Text fields and text views hold one; the form builder's text modes
// carry one to apply. Header-only plain data.
#pragma once

#include <optional>
#include <string>

#include "platform/geom/UIEnums.hpp"

namespace pf {

// Names of text content types (what autofill may offer for a field).
namespace UITextContentType {
inline constexpr const char* name = "name";
inline constexpr const char* givenName = "givenName";
inline constexpr const char* familyName = "familyName";
inline constexpr const char* emailAddress = "emailAddress";
inline constexpr const char* telephoneNumber = "telephoneNumber";
inline constexpr const char* username = "username";
inline constexpr const char* password = "password";
inline constexpr const char* oneTimeCode = "oneTimeCode";
}  // namespace UITextContentType

struct TextInputTraits {
    UITextAutocapitalizationType autocapitalizationType = UITextAutocapitalizationType::sentences;
    UITextAutocorrectionType autocorrectionType = UITextAutocorrectionType::default_;
    UITextSpellCheckingType spellCheckingType = UITextSpellCheckingType::default_;
    UIKeyboardType keyboardType = UIKeyboardType::default_;
    UIKeyboardAppearance keyboardAppearance = UIKeyboardAppearance::default_;
    UIReturnKeyType returnKeyType = UIReturnKeyType::default_;
    bool enablesReturnKeyAutomatically = false;
    bool isSecureTextEntry = false;
    std::optional<std::string> textContentType;

    friend bool operator==(const TextInputTraits&, const TextInputTraits&) = default;
};

}  // namespace pf
