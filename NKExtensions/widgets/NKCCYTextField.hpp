// A text field for a currency amount on the decimal pad: in currency form while not edited,
// a plain ungrouped decimal while edited, with the typing filter of the amount field
// (filterTypedAmount) fed by the currency formatter's separator and limit.
//
// Made with make(): the field is configured at once (currency "EUR", the currency's
// fraction-digit limits in the current locale copied into the internal formatter and the
// field, the decimal pad, and the field as target of its own three editing events), since
// registering itself as a target needs the field's shared owner. Writing the currency code,
// a fraction-digit limit or the locale passes it to both formatters without touching the
// text. The field owns its formatters. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/core/UITextField.hpp"
#include "platform/values/NumberFormatter.hpp"

class NKCCYTextField : public pf::UITextField {
protected:
    struct Key {
        explicit Key() = default;
    };

public:
    // Use make(); the key keeps the half-made field out of other hands.
    NKCCYTextField(Key, const pf::Rect& frame);
    static std::shared_ptr<NKCCYTextField> make(const pf::Rect& frame = pf::Rect::zero());

    // Shows `value` in the currency `ccy` (which becomes the field's currency code).
    virtual void setValue(double value, const std::string& ccy);

    const std::string& currencyCode() const { return m_currencyCode; }
    virtual void setCurrencyCode(std::string code);
    // The text read by the currency formatter; none when it does not parse.
    virtual std::optional<double> numberValue() const;
    int minimumFractionDigits() const { return m_minimumFractionDigits; }
    virtual void setMinimumFractionDigits(int digits);
    int maximumFractionDigits() const { return m_maximumFractionDigits; }
    virtual void setMaximumFractionDigits(int digits);
    const std::string& locale() const { return m_locale; }
    virtual void setLocale(std::string localeId);

    virtual void textFieldEditingDidBegin(pf::UITextField& sender);
    virtual void textFieldEditingChanged(pf::UITextField& sender);
    virtual void textFieldEditingDidEnd(pf::UITextField& sender);

    // For tests and subclasses: the two formatters as they are.
    const pf::NumberFormatter& currencyFormatter() const { return m_currencyFormatter; }
    const pf::NumberFormatter& internalNumberFormatter() const { return m_internalNumberFormatter; }

private:
    void registerHandlers();

    std::string m_currencyCode = "EUR";
    pf::NumberFormatter m_currencyFormatter;
    pf::NumberFormatter m_internalNumberFormatter;
    int m_minimumFractionDigits = 0;
    int m_maximumFractionDigits = 0;
    std::string m_locale;
};
