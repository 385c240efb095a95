/*
 * Builds the trait bundles for each kind of text entry and converts a bundle into the platform's
 * traits. The factories other than standardText start from one uncorrected base and then set their
 * keyboard, content type and other differences. Each call returns a new instance, so a caller may
 * adjust its mode freely.
 */
#include "DORavuZuzodad/values/NFBTextFieldMode.hpp"

#include "platform/runtime/PlatformInfo.hpp"

namespace {

// The content type `type` when it is asked for and the running system (major version) is at
// least `sinceOs`; none otherwise.
std::optional<std::string> contentType(bool withContent, int sinceOs, const char* type) {
    // On system 10, an e-mail type (from 10) is declared but a password type (from 11) is not. The
    // version is read when the mode is made, and the result is then fixed in it.
    if (withContent && pf::PlatformInfo::current().osMajor >= sinceOs) {
        return std::string(type);
    }
    return std::nullopt;
}

// The traits shared by every factory but standardText: no capitalisation, correction or spell
// checking.
std::shared_ptr<NFBTextFieldMode> uncorrected() {
    auto mode = std::make_shared<NFBTextFieldMode>();
    mode->autocapitalizationType = pf::UITextAutocapitalizationType::none;
    mode->autocorrectionType = pf::UITextAutocorrectionType::no;
    mode->spellCheckingType = pf::UITextSpellCheckingType::no;
    return mode;
}

// The traits of the two name factories.
std::shared_ptr<NFBTextFieldMode> nameMode(bool withContent, const char* type) {
    auto mode = uncorrected();
    // Must come after uncorrected(), which turned capitalisation off; names want each word
    // capitalised.
    mode->autocapitalizationType = pf::UITextAutocapitalizationType::words;
    mode->keyboardType = pf::UIKeyboardType::asciiCapable;
    mode->textContentType = contentType(withContent, 10, type);
    return mode;
}

}  // namespace

// Returns a copy, so later changes to the mode do not reach it. The clear button and the automatic
// return-key flag are not part of these traits, so whoever applies the mode must read them
// separately.
pf::TextInputTraits NFBTextFieldMode::textInputTraits() const {
    pf::TextInputTraits traits;
    traits.autocapitalizationType = autocapitalizationType;
    traits.autocorrectionType = autocorrectionType;
    traits.spellCheckingType = spellCheckingType;
    traits.keyboardType = keyboardType;
    traits.returnKeyType = returnKeyType;
    traits.isSecureTextEntry = isSecureTextEntry;
    traits.textContentType = textContentType;
    return traits;
}

std::shared_ptr<NFBTextFieldMode> NFBTextFieldMode::standardText() {
    return std::make_shared<NFBTextFieldMode>();
}

std::shared_ptr<NFBTextFieldMode> NFBTextFieldMode::email(bool withContent) {
    auto mode = uncorrected();
    mode->keyboardType = pf::UIKeyboardType::emailAddress;
    mode->clearButtonMode = pf::UITextFieldViewMode::whileEditing;
    mode->textContentType = contentType(withContent, 10, pf::UITextContentType::emailAddress);
    return mode;
}

std::shared_ptr<NFBTextFieldMode> NFBTextFieldMode::password(bool withContent) {
    auto mode = uncorrected();
    mode->keyboardType = pf::UIKeyboardType::default_;
    mode->clearButtonMode = pf::UITextFieldViewMode::whileEditing;
    mode->isSecureTextEntry = true;
    // The platform has known the password type only since system 11, one version later than the
    // other types used here.
    mode->textContentType = contentType(withContent, 11, pf::UITextContentType::password);
    return mode;
}

std::shared_ptr<NFBTextFieldMode> NFBTextFieldMode::familyName(bool withContent) {
    return nameMode(withContent, pf::UITextContentType::familyName);
}

std::shared_ptr<NFBTextFieldMode> NFBTextFieldMode::givenName(bool withContent) {
    return nameMode(withContent, pf::UITextContentType::givenName);
}

std::shared_ptr<NFBTextFieldMode> NFBTextFieldMode::phone(bool withContent) {
    auto mode = uncorrected();
    mode->keyboardType = pf::UIKeyboardType::phonePad;
    mode->textContentType = contentType(withContent, 10, pf::UITextContentType::telephoneNumber);
    return mode;
}
