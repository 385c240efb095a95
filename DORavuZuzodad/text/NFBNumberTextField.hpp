// The form builder's text field for decimal numbers and currency amounts. Out of editing it
// shows its value in a read format (grouping, and the currency symbol when a currency code is
// set); while editing, in a plain edit format. Every change of the text is cleaned on the spot:
// cut to `maximumChar` characters, at most one decimal separator (none without fraction
// digits), and the fraction cut to the allowed digits. The number is always read back from the
// text, through the read formatter and then the edit formatter.
//
// The formatters format and parse in the user's current locale. Setting a configuration field
// re-applies setupLayout() (formatters and keyboard). A field woken from a nib configures its
// formatters and attaches its editing-began, editing-changed and editing-ended handlers then;
// one made in code does neither until a configuration field is set. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/text/NFBTextField.hpp"
#include "platform/values/NumberFormatter.hpp"

class NFBNumberTextField : public NFBTextField {
public:
    NFBNumberTextField(Key key, const pf::Rect& frame);
    static std::shared_ptr<NFBNumberTextField> make(const pf::Rect& frame = pf::Rect::zero());

    // Formats the value while the field is not edited.
    pf::NumberFormatter readFormater;
    // Formats the value while it is edited; its separator and fraction digits drive the
    // clean-up of each change.
    pf::NumberFormatter editFormater;

    // The text read by readFormater, else by editFormater; none when neither reads it, or
    // when what it reads is not a value the field can hold: not finite, or too long in the
    // edit format for `maximumChar`.
    std::optional<double> numberValue() const;

    const std::optional<std::string>& currencyCode() const { return m_currencyCode; }
    void setCurrencyCode(std::optional<std::string> code);
    // Maximum number of characters of the text, separators and signs included.
    int maximumChar() const { return m_maximumChar; }
    void setMaximumChar(int maximum);
    int minimumFractionDigits() const { return m_minimumFractionDigits; }
    void setMinimumFractionDigits(int digits);
    // 0 also selects the number pad and forbids a decimal separator.
    int maximumFractionDigits() const { return m_maximumFractionDigits; }
    void setMaximumFractionDigits(int digits);

    // Applies the configuration to both formatters and to the keyboard.
    virtual void setupLayout();
    // The read text becomes the edit text.
    virtual void textFieldEditingDidBegin(pf::UITextField& sender);
    // Cleans the text after a change.
    virtual void textFieldEditingChanged(pf::UITextField& sender);
    // The edit text becomes the read text when it parses.
    virtual void textFieldEditingDidEnd(pf::UITextField& sender);
    // The read text of `value`; none clears the field.
    virtual void setDoubleValue(std::optional<double> value);
    // Sets the currency code, then setDoubleValue.
    virtual void setCCYValue(std::optional<double> value, const std::string& ccy);

    // Configures the formatters, then attaches the three editing handlers.
    void awakeFromNib() override;

private:
    // `value` when it is finite and its edit text fits in `maximumChar` characters.
    std::optional<double> holdable(std::optional<double> value) const;

    std::optional<std::string> m_currencyCode;
    int m_maximumChar = 10;
    int m_minimumFractionDigits = 0;
    int m_maximumFractionDigits = 0;
};
