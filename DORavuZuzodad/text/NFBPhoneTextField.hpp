// The form builder's text field for telephone numbers. It reformats the number while the user
// types, with the phone-number library's as-you-type formatter, and keeps the caret in front of
// the same digit (counted from the end of the number) as before the change, whatever separators
// the formatter adds or removes. It also tells the region of the typed number, its national
// number and whether it parses as a phone number.
//
// The field applies typed changes itself (and refuses them to the platform): the edited text is
// reduced to its digits and plus signs, formatted, written, the editing-changed event is sent,
// and the caret is placed. A backspace over a separator only moves the caret back over it. A
// change that would make the text longer than pf::PhoneNumbers::kMaxTextLength is refused.
// Text set from outside is shown unformatted until the next change. Each field owns its
// formatter. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/text/NFBTextField.hpp"
#include "platform/values/PartialFormatter.hpp"

class NFBPhoneTextField : public NFBTextField {
public:
    // The first digit or plus sign after the caret, and how many times it occurs from its own
    // position to the end of the text (itself included).
    struct CursorPosition {
        std::u16string numberAfterCursor;
        int repetitionCountFromEnd = 0;
    };

    NFBPhoneTextField(Key key, const pf::Rect& frame);
    static std::shared_ptr<NFBPhoneTextField> make(const pf::Rect& frame = pf::Rect::zero());

    // Whether a UTF-16 unit is a decimal digit or one of the plus signs "+" and "＋".
    static bool isNumeric(char16_t unit);

    // NFBTextField's setup, then no autocorrection and the phone pad.
    void setup() override;
    // Formats the text (see the .cpp).
    void textDidChanged() override;
    std::optional<bool> textField(pf::UITextField& field, pf::Range range,
                                  const std::string& replacement) override;

    // Writes the text without formatting it.
    void setTextUnformatted(std::optional<std::string> newValue);

    // Two-letter region the formatter starts from; the device's region by default.
    const std::string& defaultRegion() const { return m_defaultRegion; }
    void setDefaultRegion(std::string region);
    // Whether a country calling code is taken from the typed text; true gives the phone pad,
    // false the number pad.
    bool withPrefix() const { return m_withPrefix; }
    void setWithPrefix(bool withPrefix);
    // When false, typed changes are applied as typed, without keeping the caret.
    bool isAsYouTypeFormatterEnabled = true;
    // At most this many digits of the national number remain; none for no limit.
    std::optional<int> maxDigits() const { return m_maxDigits; }
    void setMaxDigits(std::optional<int> maxDigits);

    pf::PartialFormatter& asYouTypeFormatter() { return m_formatter; }
    // The region of the last formatted number, else defaultRegion.
    std::string currentRegion() const;
    // The national number of the text.
    std::string nationalNumber() const;
    // Whether the text parses as a phone number of currentRegion.
    bool isValidNumber() const;

    // Where the caret stands relative to the digits after it; none without a digit after it.
    std::optional<CursorPosition> extractCursorPosition() const;
    // The range of the digit of `formattedText` before which the caret goes so that it stands
    // before the same digit as now, counted from the end; none when there is none.
    std::optional<pf::Range> selectionRangeForNumberReplacement(const pf::UITextField& textField,
                                                                const std::u16string& formattedText) const;

private:
    std::string m_defaultRegion;
    bool m_withPrefix = true;
    std::optional<int> m_maxDigits;
    pf::PartialFormatter m_formatter;
};
