#include "Merrow/chatinputs/OVTextInputKeyboard.hpp"

#include <locale.h>  // NOLINT(modernize-deprecated-headers): newlocale and strtod_l
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "Merrow/chatinputs/OVPlaceHolderInputView.hpp"
#include "Merrow/chatinputs/OVTextInputKeyboardViewController.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/values/Text.hpp"

namespace {

locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (!locale) {
        pf::fatal("the C locale is unavailable");
    }
    return locale;
}

// The whole text as a double, read as the C library reads numbers in the C locale (decimal
// with '.', exponent, hexadecimal, infinity and not-a-number spellings), without leading white
// space. Infinite and not-a-number values, overflow included, are refused: the answer store
// and its JSON export cannot carry them.
std::optional<double> wholeFiniteNumber(const std::string& text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) != 0) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = strtod_l(text.c_str(), &end, cLocale());
    if (end != text.c_str() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

namespace ov {

OVMessageContent typedTextAnswer(std::string_view typed, bool secured, bool asksNumber) {
    std::string trimmed = pf::text::trimmingWhitespace(typed);
    if (asksNumber && !secured) {
        if (auto number = wholeFiniteNumber(trimmed)) {
            return OVMessageContent::Number{*number, std::move(trimmed)};
        }
    }
    return OVMessageContent::text(std::move(trimmed), secured);
}

bool asksNumber(const NFBTextFieldMode& mode) {
    return mode.keyboardType == pf::UIKeyboardType::decimalPad ||
           mode.keyboardType == pf::UIKeyboardType::numberPad;
}

}  // namespace ov

void OVTextInputKeyboard::show(const std::shared_ptr<pf::UIViewController>& presenting,
                               OVInputSendClosure didSendClosure) {
    setSendClosure(didSendClosure);
    if (!type || !textMode) {
        pf::fatal("OVTextInputKeyboard: shown without a text field type and a text mode");
    }
    const bool secured = textMode->isSecureTextEntry;
    const bool number = ov::asksNumber(*textMode);
    mainController = OVTextInputKeyboardViewController::controller(
        *type, textMode, placeholder, [didSendClosure, secured, number](const std::string& text) {
            didSendClosure(ov::typedTextAnswer(text, secured, number), {}, nullptr);
        });
    requiredInputView("OVTextInputKeyboard").addControllerAndAnimation(presenting, mainController);
}

void OVTextInputKeyboard::hide() {
    requiredInputView("OVTextInputKeyboard").removeSubviewWithAnimation();
    if (mainController) {
        mainController->removeFromParent();
    }
}
