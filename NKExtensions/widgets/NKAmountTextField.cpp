/*
 * Keeps the amount as text and moves it between two formatters. When editing begins, the text is
 * parsed by the read formatter and rewritten by the edit formatter; when it ends, the reverse
 * happens. No number is stored, so numberValue parses the current text at each call.
 */
#include "NKExtensions/widgets/NKAmountTextField.hpp"

#include "NKExtensions/widgets/AmountTypingFilter.hpp"
#include "platform/ui/core/Selector.hpp"

NKAmountTextField::NKAmountTextField(const pf::Rect& frame) : pf::UITextField(frame) {}

void NKAmountTextField::awakeFromNib() {
    pf::UITextField::awakeFromNib();
    setup();
}

// A formatter put in later through setReadFormater or setEditFormater does not get this style and
// grouping until setup runs again.
void NKAmountTextField::setup() {
    m_readFormater.setStyle(pf::NumberFormatter::Style::Decimal);
    m_readFormater.setUsesGroupingSeparator(true);
    m_editFormater.setStyle(pf::NumberFormatter::Style::Decimal);
    m_editFormater.setUsesGroupingSeparator(false);
    setKeyboardType(pf::UIKeyboardType::decimalPad);
    // shared_from_this needs a shared owner, so setup cannot run from the constructor, and the
    // fraction-digit setters, which call it, need one too.
    auto self = std::static_pointer_cast<pf::NSObject>(shared_from_this());
    addTarget(self, PF_SELECTOR(NKAmountTextField, textFieldEditingDidBegin),
              pf::UIControlEvents::editingDidBegin);
    addTarget(self, PF_SELECTOR(NKAmountTextField, textFieldEditingChanged),
              pf::UIControlEvents::editingChanged);
    addTarget(self, PF_SELECTOR(NKAmountTextField, textFieldEditingDidEnd),
              pf::UIControlEvents::editingDidEnd);
}

std::optional<double> NKAmountTextField::numberValue() const {
    return m_readFormater.number(text());
}

void NKAmountTextField::setMinimumFractionDigits(int digits) {
    // The getter returns this copy, so replacing a formatter does not change the limit it reports.
    m_minimumFractionDigits = digits;
    m_readFormater.setMinimumFractionDigits(digits);
    m_editFormater.setMinimumFractionDigits(digits);
    setup();
}

void NKAmountTextField::setMaximumFractionDigits(int digits) {
    m_maximumFractionDigits = digits;
    m_readFormater.setMaximumFractionDigits(digits);
    m_editFormater.setMaximumFractionDigits(digits);
    setup();
}

void NKAmountTextField::textFieldEditingDidBegin(pf::UITextField&) {
    if (auto value = numberValue()) {
        setText(m_editFormater.string(*value));
    }
}

void NKAmountTextField::textFieldEditingChanged(pf::UITextField&) {
    // The text is rewritten just when the filter returns a result. With "." as separator and a
    // limit of 2, "1.234" becomes "1.23".
    if (auto filtered = nk::filterTypedAmount(text(), m_editFormater.decimalSeparator(),
                                              m_editFormater.maximumFractionDigits())) {
        setText(std::move(filtered));
    }
}

void NKAmountTextField::textFieldEditingDidEnd(pf::UITextField&) {
    if (auto value = m_editFormater.number(text())) {
        setText(m_readFormater.string(*value));
    }
}
