// A text field for a plain decimal amount on the decimal pad: grouped while not edited,
// ungrouped while edited, with a typing filter that keeps one decimal separator and cuts the
// fraction to the edit formatter's limit (filterTypedAmount).
//
// Made in code (the constructor) it is a plain text field until `setup()` runs: setup runs
// from awakeFromNib (a field from an interface file) and after every write of either
// fraction-digit limit. setup styles both formatters as they are at that moment, sets the
// decimal pad and registers the field as the target of its own editing-did-begin,
// editing-changed and editing-did-end events (a repeated registration is ignored). The field
// owns its formatters; they may be replaced at any time. Main thread.
#pragma once

#include <optional>

#include "platform/ui/core/UITextField.hpp"
#include "platform/values/NumberFormatter.hpp"

class NKAmountTextField : public pf::UITextField {
public:
    explicit NKAmountTextField(const pf::Rect& frame = pf::Rect::zero());

    void awakeFromNib() override;
    virtual void setup();

    pf::NumberFormatter& readFormater() { return m_readFormater; }
    void setReadFormater(pf::NumberFormatter formatter) { m_readFormater = std::move(formatter); }
    pf::NumberFormatter& editFormater() { return m_editFormater; }
    void setEditFormater(pf::NumberFormatter formatter) { m_editFormater = std::move(formatter); }

    // The text read by the read formatter; none when it does not parse.
    virtual std::optional<double> numberValue() const;

    int minimumFractionDigits() const { return m_minimumFractionDigits; }
    // Gives the value to both formatters, then runs setup(), on every write.
    virtual void setMinimumFractionDigits(int digits);
    int maximumFractionDigits() const { return m_maximumFractionDigits; }
    virtual void setMaximumFractionDigits(int digits);

    virtual void textFieldEditingDidBegin(pf::UITextField& sender);
    virtual void textFieldEditingChanged(pf::UITextField& sender);
    virtual void textFieldEditingDidEnd(pf::UITextField& sender);

private:
    pf::NumberFormatter m_readFormater;
    pf::NumberFormatter m_editFormater;
    int m_minimumFractionDigits = 0;
    int m_maximumFractionDigits = 0;
};
