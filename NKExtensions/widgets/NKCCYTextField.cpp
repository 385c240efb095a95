/*
 * Keeps a currency amount as text and converts it between a currency formatter and a plain
 * internal one as editing begins and ends. In an English locale with EUR, "€1,234.50" is parsed to
 * 1234.5 and shown as "1234.50" for editing, then turned back afterwards. Since the text passes
 * from one formatter to the other, the setters keep their locale, currency code and fraction
 * limits in step.
 */
#include "NKExtensions/widgets/NKCCYTextField.hpp"

#include "NKExtensions/widgets/AmountTypingFilter.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/ui/core/Selector.hpp"

NKCCYTextField::NKCCYTextField(Key, const pf::Rect& frame) : pf::UITextField(frame) {
    // The formatters' locale is the current one, fixed here so that a later change of the
    // current locale does not move the field.
    m_locale = pf::Locale::current().identifier();
    m_currencyFormatter.setLocale(m_locale);
    m_internalNumberFormatter.setLocale(m_locale);
    // Locale, style and currency code are set before the fraction limits are read below, because a
    // currency formatter derives its limits from them. Reading earlier would copy limits that do
    // not belong to the currency.
    m_currencyFormatter.setStyle(pf::NumberFormatter::Style::Currency);
    m_currencyFormatter.setCurrencyCode(m_currencyCode);
    m_internalNumberFormatter.setStyle(pf::NumberFormatter::Style::Decimal);
    m_internalNumberFormatter.setGroupingSeparator("");
    m_internalNumberFormatter.setMinimumFractionDigits(m_currencyFormatter.minimumFractionDigits());
    m_internalNumberFormatter.setMaximumFractionDigits(m_currencyFormatter.maximumFractionDigits());
    m_minimumFractionDigits = m_currencyFormatter.minimumFractionDigits();
    m_maximumFractionDigits = m_currencyFormatter.maximumFractionDigits();
    setKeyboardType(pf::UIKeyboardType::decimalPad);
}

std::shared_ptr<NKCCYTextField> NKCCYTextField::make(const pf::Rect& frame) {
    auto field = std::make_shared<NKCCYTextField>(Key{}, frame);
    field->registerHandlers();
    return field;
}

// Runs once, after make_shared has returned: inside the constructor no shared owner exists yet and
// shared_from_this would throw.
void NKCCYTextField::registerHandlers() {
    auto self = std::static_pointer_cast<pf::NSObject>(shared_from_this());
    addTarget(self, PF_SELECTOR(NKCCYTextField, textFieldEditingDidBegin),
              pf::UIControlEvents::editingDidBegin);
    addTarget(self, PF_SELECTOR(NKCCYTextField, textFieldEditingChanged),
              pf::UIControlEvents::editingChanged);
    addTarget(self, PF_SELECTOR(NKCCYTextField, textFieldEditingDidEnd), pf::UIControlEvents::editingDidEnd);
}

void NKCCYTextField::setValue(double value, const std::string& ccy) {
    // The code is set before formatting; in the other order the amount would appear in the
    // previous currency.
    setCurrencyCode(ccy);
    setText(m_currencyFormatter.string(value));
}

void NKCCYTextField::setCurrencyCode(std::string code) {
    m_currencyCode = std::move(code);
    m_currencyFormatter.setCurrencyCode(m_currencyCode);
    m_internalNumberFormatter.setCurrencyCode(m_currencyCode);
}

std::optional<double> NKCCYTextField::numberValue() const {
    return m_currencyFormatter.number(text());
}

// Both formatters get the same limit, so an amount does not gain or lose digits just by passing
// from one to the other.
void NKCCYTextField::setMinimumFractionDigits(int digits) {
    m_minimumFractionDigits = digits;
    m_currencyFormatter.setMinimumFractionDigits(digits);
    m_internalNumberFormatter.setMinimumFractionDigits(digits);
}

void NKCCYTextField::setMaximumFractionDigits(int digits) {
    m_maximumFractionDigits = digits;
    m_currencyFormatter.setMaximumFractionDigits(digits);
    m_internalNumberFormatter.setMaximumFractionDigits(digits);
}

// The formatters must change locale together, since text written with one locale's separators may
// be misread or rejected under another.
void NKCCYTextField::setLocale(std::string localeId) {
    m_locale = std::move(localeId);
    m_currencyFormatter.setLocale(m_locale);
    m_internalNumberFormatter.setLocale(m_locale);
}

void NKCCYTextField::textFieldEditingDidBegin(pf::UITextField&) {
    // Text that does not parse is left as it stands, so beginning an edit does not wipe it.
    if (auto value = numberValue()) {
        setText(m_internalNumberFormatter.string(*value));
    }
}

void NKCCYTextField::textFieldEditingChanged(pf::UITextField&) {
    // Separator and limit come from the currency formatter, but the filtered text is later parsed
    // by the internal one. This works as long as both use the same decimal separator.
    if (auto filtered = nk::filterTypedAmount(text(), m_currencyFormatter.decimalSeparator(),
                                              m_currencyFormatter.maximumFractionDigits())) {
        setText(std::move(filtered));
    }
}

void NKCCYTextField::textFieldEditingDidEnd(pf::UITextField&) {
    // The text is in the internal formatter's form by now, so that formatter has to read it. If it
    // cannot, the typed text stays and no currency form is applied.
    if (auto value = m_internalNumberFormatter.number(text())) {
        setText(m_currencyFormatter.string(*value));
    }
}
