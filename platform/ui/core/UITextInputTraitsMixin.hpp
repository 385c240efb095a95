// The text-input trait accessors shared by text fields and text views (keyboard type, return
// key, capitalisation, correction, spell checking, appearance, secure entry, content type).
// A plain mixin over a TextInputTraits value; the owner decides what a change means.
#pragma once

#include <optional>
#include <string>

#include "platform/geom/TextInputTraits.hpp"

namespace pf {

// Holds one TextInputTraits value and gives access to it field by field. The setters only store:
// none of them redraws, validates or tells anyone, so a class that must react to a change has to
// do so itself.
class UITextInputTraitsMixin {
public:
    const TextInputTraits& textInputTraits() const { return m_traits; }
    // Replaces all the traits at once, including any set one by one before.
    void setTextInputTraits(const TextInputTraits& traits) { m_traits = traits; }

    UIKeyboardType keyboardType() const { return m_traits.keyboardType; }
    void setKeyboardType(UIKeyboardType t) { m_traits.keyboardType = t; }
    UIReturnKeyType returnKeyType() const { return m_traits.returnKeyType; }
    void setReturnKeyType(UIReturnKeyType t) { m_traits.returnKeyType = t; }
    UITextAutocapitalizationType autocapitalizationType() const { return m_traits.autocapitalizationType; }
    void setAutocapitalizationType(UITextAutocapitalizationType t) { m_traits.autocapitalizationType = t; }
    UITextAutocorrectionType autocorrectionType() const { return m_traits.autocorrectionType; }
    void setAutocorrectionType(UITextAutocorrectionType t) { m_traits.autocorrectionType = t; }
    UITextSpellCheckingType spellCheckingType() const { return m_traits.spellCheckingType; }
    void setSpellCheckingType(UITextSpellCheckingType t) { m_traits.spellCheckingType = t; }
    UIKeyboardAppearance keyboardAppearance() const { return m_traits.keyboardAppearance; }
    void setKeyboardAppearance(UIKeyboardAppearance a) { m_traits.keyboardAppearance = a; }
    bool isSecureTextEntry() const { return m_traits.isSecureTextEntry; }
    // UITextField reads this flag afresh whenever it builds its shown text or converts an offset,
    // so a change takes effect at the next such call, with the text and selection untouched.
    void setSecureTextEntry(bool secure) { m_traits.isSecureTextEntry = secure; }
    bool enablesReturnKeyAutomatically() const { return m_traits.enablesReturnKeyAutomatically; }
    void setEnablesReturnKeyAutomatically(bool e) { m_traits.enablesReturnKeyAutomatically = e; }
    const std::optional<std::string>& textContentType() const { return m_traits.textContentType; }
    // nullopt leaves the field without a content type, which differs from holding an empty string.
    void setTextContentType(std::optional<std::string> type) { m_traits.textContentType = std::move(type); }

protected:
    // Protected, so a derived class can also write the traits directly, without going through the
    // setters.
    TextInputTraits m_traits;
};

}  // namespace pf
