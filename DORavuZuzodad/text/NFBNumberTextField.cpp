/*
 * Keeps a decimal number as the field's text: no method here stores the value, so reading it means
 * parsing the text again. When editing begins the text moves from the read format to the edit
 * format, each change is cleaned with the edit formatter's separator and fraction limit, and the
 * end of editing moves it back. The configuration setters end in setupLayout(), which leaves the
 * text as it is, so a value must be set after them to appear in the new format.
 */
#include "DORavuZuzodad/text/NFBNumberTextField.hpp"

#include <cmath>

#include "NKExtensions/core/StringHelpers.hpp"
#include "platform/ui/core/Selector.hpp"
#include "platform/values/Text.hpp"

NFBNumberTextField::NFBNumberTextField(Key key, const pf::Rect& frame) : NFBTextField(key, frame) {}

std::shared_ptr<NFBNumberTextField> NFBNumberTextField::make(const pf::Rect& frame) {
    return makeField<NFBNumberTextField>(frame);
}

// The length is measured on the edit text, so grouping and the currency symbol do not count. With
// a limit of 10 and no fraction digits, 12345678901 gives 11 characters and becomes none. A value
// that passes is returned unrounded.
std::optional<double> NFBNumberTextField::holdable(std::optional<double> value) const {
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    const auto edited = editFormater.string(*value);
    if (!edited || nk::length(*edited) > m_maximumChar) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> NFBNumberTextField::numberValue() const {
    const std::string current = text();
    // Once the read formatter parses the text its answer is final: a value refused by holdable()
    // is not tried again with the edit formatter.
    if (auto value = readFormater.number(current)) {
        return holdable(value);
    }
    return holdable(editFormater.number(current));
}

void NFBNumberTextField::setCurrencyCode(std::optional<std::string> code) {
    m_currencyCode = std::move(code);
    setupLayout();
}

void NFBNumberTextField::setMaximumChar(int maximum) {
    m_maximumChar = maximum;
    setupLayout();
}

void NFBNumberTextField::setMinimumFractionDigits(int digits) {
    m_minimumFractionDigits = digits;
    setupLayout();
}

void NFBNumberTextField::setMaximumFractionDigits(int digits) {
    m_maximumFractionDigits = digits;
    setupLayout();
}

void NFBNumberTextField::setupLayout() {
    using Style = pf::NumberFormatter::Style;
    readFormater.setUsesGroupingSeparator(true);
    readFormater.setMinimumFractionDigits(m_minimumFractionDigits);
    editFormater.setMinimumFractionDigits(m_minimumFractionDigits);
    readFormater.setMaximumFractionDigits(m_maximumFractionDigits);
    editFormater.setMaximumFractionDigits(m_maximumFractionDigits);
    if (m_currencyCode) {
        readFormater.setStyle(Style::Currency);
        readFormater.setCurrencyCode(*m_currencyCode);
        editFormater.setStyle(Style::Decimal);
        editFormater.setCurrencyCode(*m_currencyCode);
    } else {
        readFormater.setStyle(Style::Decimal);
        editFormater.setStyle(Style::Decimal);
    }
    // Group separators in the edit text would use up characters of the limit that holdable()
    // checks.
    editFormater.setUsesGroupingSeparator(false);
    setKeyboardType(m_maximumFractionDigits == 0 ? pf::UIKeyboardType::numberPad
                                                 : pf::UIKeyboardType::decimalPad);
}

void NFBNumberTextField::textFieldEditingDidBegin(pf::UITextField&) {
    if (auto value = numberValue()) {
        if (auto edited = editFormater.string(*value)) {
            setText(*edited);
        }
    }
}

void NFBNumberTextField::textFieldEditingChanged(pf::UITextField&) {
    std::string current = text();
    if (nk::length(current) > m_maximumChar) {
        current = nk::substringTo(current, m_maximumChar);
    }
    const std::string separator = editFormater.decimalSeparator();
    if (editFormater.maximumFractionDigits() == 0) {
        setText(pf::text::replacingOccurrences(current, separator, ""));
        return;
    }
    if (pf::text::components(current, separator).size() > 2) {
        // Only the last separator of the text goes, wherever the new one was typed.
        current.erase(current.rfind(separator), separator.size());
    }
    // Split again because the erase above may have changed the text: "1.2.3" is now "1.23".
    const auto pieces = pf::text::components(current, separator);
    if (pieces.size() > 1) {
        const std::string& last = pieces.back();
        // With two fraction digits, "1.234" ends in the piece "234", so extra is 1 and "1.23" is
        // set.
        const std::int64_t extra = nk::length(last) - editFormater.maximumFractionDigits();
        if (extra > 0) {
            setText(pieces.front() + separator + nk::substringTo(last, nk::length(last) - extra));
            return;
        }
    }
    if (pieces.size() > 2) {
        // Several separators arrived at once (a paste) and the fraction needs no cut: the first
        // separator stays and the digits after it are kept together.
        std::string fraction;
        for (std::size_t i = 1; i < pieces.size(); ++i) {
            fraction += pieces[i];
        }
        setText(pieces.front() + separator + fraction);
        return;
    }
    setText(current);
}

void NFBNumberTextField::textFieldEditingDidEnd(pf::UITextField&) {
    // Only the edit formatter is tried, since the text is in its format during editing. Text that
    // does not parse, or whose value cannot be held, stays as typed.
    if (auto value = holdable(editFormater.number(text()))) {
        if (auto read = readFormater.string(*value)) {
            setText(*read);
        }
    }
}

void NFBNumberTextField::setDoubleValue(std::optional<double> value) {
    if (!value) {
        setText(std::nullopt);
        return;
    }
    setText(readFormater.string(*value));
}

void NFBNumberTextField::setCCYValue(std::optional<double> value, const std::string& ccy) {
    // The code goes first because setDoubleValue() formats at once with whatever currency the read
    // formatter has then.
    setCurrencyCode(ccy);
    setDoubleValue(value);
}

void NFBNumberTextField::awakeFromNib() {
    NFBTextField::awakeFromNib();
    // The handlers take their separator and fraction digits from the formatters, which are
    // therefore configured before the handlers are attached.
    setupLayout();
    // The field must already be owned by a shared_ptr here.
    auto self = std::static_pointer_cast<NFBNumberTextField>(shared_from_this());
    addTarget(self, PF_SELECTOR(NFBNumberTextField, textFieldEditingDidBegin),
              pf::UIControlEvents::editingDidBegin);
    addTarget(self, PF_SELECTOR(NFBNumberTextField, textFieldEditingChanged),
              pf::UIControlEvents::editingChanged);
    addTarget(self, PF_SELECTOR(NFBNumberTextField, textFieldEditingDidEnd),
              pf::UIControlEvents::editingDidEnd);
}
