/*
 * Formats a phone number while it is typed. An insertion into the empty field is left to the field
 * and formatted afterwards by textDidChanged(). With as-you-type formatting on, other edits are
 * worked out in the delegate method, which sets the text itself, reports the change, puts the
 * caret back and returns false so that the edit is not applied twice. Both paths share one
 * formatter, which the setters keep in step with the field's own settings.
 */
#include "DORavuZuzodad/text/NFBPhoneTextField.hpp"

#include <unicode/uchar.h>

#include "DORavuZuzodad/text/UITextFieldHelpers.hpp"
#include "DORavuZuzodad/values/PhoneCheck.hpp"
#include "platform/ui/core/TextUnits.hpp"
#include "platform/values/PhoneNumbers.hpp"

NFBPhoneTextField::NFBPhoneTextField(Key key, const pf::Rect& frame)
    : NFBTextField(key, frame),
      m_defaultRegion(nfb::defaultPhoneRegionCode()),
      m_formatter(m_defaultRegion, m_withPrefix, m_maxDigits) {}

std::shared_ptr<NFBPhoneTextField> NFBPhoneTextField::make(const pf::Rect& frame) {
    return makeField<NFBPhoneTextField>(frame);
}

bool NFBPhoneTextField::isNumeric(char16_t unit) {
    // Accepts the ASCII and the full-width plus sign and, through ICU, decimal digits of any
    // script that fit in one UTF-16 unit.
    return unit == u'+' || unit == u'\uFF0B' || u_isdigit(unit);
}

void NFBPhoneTextField::setup() {
    NFBTextField::setup();
    setAutocorrectionType(pf::UITextAutocorrectionType::no);
    setKeyboardType(pf::UIKeyboardType::phonePad);
}

void NFBPhoneTextField::setDefaultRegion(std::string region) {
    m_defaultRegion = std::move(region);
    m_formatter.setDefaultRegion(m_defaultRegion);
}

void NFBPhoneTextField::setWithPrefix(bool withPrefix) {
    m_withPrefix = withPrefix;
    m_formatter.setWithPrefix(withPrefix);
    // The number pad has no plus sign, which suits numbers without a prefix.
    setKeyboardType(withPrefix ? pf::UIKeyboardType::phonePad : pf::UIKeyboardType::numberPad);
}

void NFBPhoneTextField::setMaxDigits(std::optional<int> maxDigits) {
    m_maxDigits = maxDigits;
    m_formatter.setMaxDigits(maxDigits);
}

std::string NFBPhoneTextField::currentRegion() const {
    const auto& region = m_formatter.currentRegion();
    return region.empty() ? m_defaultRegion : region;
}

std::string NFBPhoneTextField::nationalNumber() const {
    return m_formatter.nationalNumber(text());
}

bool NFBPhoneTextField::isValidNumber() const {
    return pf::PhoneNumbers::isValid(text(), currentRegion());
}

void NFBPhoneTextField::setTextUnformatted(std::optional<std::string> newValue) {
    // The qualified call bypasses overrides of setText().
    pf::UITextField::setText(std::move(newValue));
}

// Formats whatever the field holds after each change; a first insertion into the empty field
// (a typed digit, a paste or an autofill) may also ask for the return.
void NFBPhoneTextField::textDidChanged() {
    const std::string current = text();
    // A text too long for a phone number is not formatted: the field keeps it as it stands.
    std::optional<std::string> formatted = m_formatter.formatPartial(current);
    if (autocompleteFeatureHasBeenDetected) {
        // Cleared before the call below, so a further change made during that call does not ask
        // for the return again.
        autocompleteFeatureHasBeenDetected = false;
        if (goToNextFieldAfterAutocomplete) {
            nfb::triggerShouldReturnWhenASmartCompletionOrPasteIsInputByTheUser(*this, current);
        }
    }
    if (formatted) {
        pf::UITextField::setText(std::move(formatted));
    }
}

std::optional<bool> NFBPhoneTextField::textField(pf::UITextField& field, pf::Range range,
                                                 const std::string& replacement) {
    if (auto forwarded = delegate()) {
        // The delegate can only refuse: an answer of true or none still goes through the checks
        // below.
        if (auto allowed = forwarded->textField(field, range, replacement); allowed && !*allowed) {
            return false;
        }
    }
    if (!isAsYouTypeFormatterEnabled) {
        return true;
    }
    const std::u16string& current = utf16Text();
    if (current.empty() && range.loc == 0 && range.len == 0) {
        if (replacement.size() > pf::PhoneNumbers::kMaxTextLength) {
            return false;  // no phone number is that long: the paste is refused whole
        }
        autocompleteFeatureHasBeenDetected = true;
        return true;
    }
    // Checked before the casts and substr(), which throws when the start lies past the end of the
    // text.
    if (!pf::rangeFits(range, static_cast<std::int64_t>(current.size()))) {
        return false;
    }
    // The range counts UTF-16 units, so the edit is made on UTF-16 text; offsets into UTF-8 would
    // differ after a non-ASCII character.
    const auto loc = static_cast<std::size_t>(range.loc);
    const auto len = static_cast<std::size_t>(range.len);
    const std::u16string changed = current.substr(loc, len);
    std::u16string modified = current;
    modified.replace(loc, len, pf::textunits::toUtf16(replacement));
    if (pf::textunits::toUtf8(modified).size() > pf::PhoneNumbers::kMaxTextLength) {
        return false;  // the edit would make the text longer than any phone number: refused
    }

    // The old separators are dropped so that the formatter starts from bare digits: "06 12-3"
    // becomes "06123".
    std::u16string raw;
    for (char16_t unit : modified) {
        if (isNumeric(unit)) {
            raw.push_back(unit);
        }
    }
    // The raw digits are no longer than the modified text, which fits a phone number.
    const std::string rawText = pf::textunits::toUtf8(raw);
    const std::u16string formatted =
        pf::textunits::toUtf16(m_formatter.formatPartial(rawText).value_or(rawText));

    bool overSeparator = false;
    for (char16_t unit : changed) {
        overSeparator = overSeparator || !isNumeric(unit);
    }
    std::optional<pf::Range> target;
    // Deleting a lone separator keeps the modified text unformatted. Formatting the same digits
    // again could put the separator straight back, and the user could not delete past it.
    if (range.len == 1 && replacement.empty() && overSeparator) {
        target = selectionRangeForNumberReplacement(*this, modified);
        pf::UITextField::setText(pf::textunits::toUtf8(modified));
    } else {
        // The target is computed before setText(), because it depends on the old text and
        // selection.
        target = selectionRangeForNumberReplacement(*this, formatted);
        pf::UITextField::setText(pf::textunits::toUtf8(formatted));
    }
    // The field does not apply this edit itself, so the change is announced by hand. The caret is
    // placed afterwards because handlers may set the text again, as NFBPhoneCell does when it
    // trims.
    sendActions(pf::UIControlEvents::editingChanged);
    if (target) {
        if (auto position = this->position(beginningOfDocument(), target->loc)) {
            setSelectedTextRange(pf::UITextRange{*position, *position});
        }
    }
    return false;
}

std::optional<NFBPhoneTextField::CursorPosition> NFBPhoneTextField::extractCursorPosition() const {
    auto selection = selectedTextRange();
    if (!selection) {
        return std::nullopt;
    }
    const std::u16string& current = utf16Text();
    // Counting starts at the end of the selection, so digits about to be replaced are left out.
    // The clamp keeps a negative offset from turning into a huge unsigned index.
    const auto start = static_cast<std::size_t>(std::max<std::int64_t>(0, selection->range().end()));
    for (std::size_t i = start; i < current.size(); ++i) {
        if (!isNumeric(current[i])) {
            continue;
        }
        // Counts the digit itself and its repeats up to the end. In "06 12 61" with the caret at
        // 2, the next digit is the "1" at 3, and a second one at 7 makes the count 2.
        int count = 0;
        for (std::size_t j = i; j < current.size(); ++j) {
            count += current[j] == current[i] ? 1 : 0;
        }
        return CursorPosition{std::u16string(1, current[i]), count};
    }
    return std::nullopt;
}

std::optional<pf::Range> NFBPhoneTextField::selectionRangeForNumberReplacement(
    const pf::UITextField&, const std::u16string& formattedText) const {
    auto cursor = extractCursorPosition();
    if (!cursor) {
        return std::nullopt;
    }
    int count = 0;
    // Counting from the end works because digits after the caret survive an edit before it. For
    // "1" with count 2, "061 261" matches at 6 and then at 2, so the caret goes to 2. With too few
    // matches the result is none and the caret is not moved.
    for (std::size_t i = formattedText.size(); i-- > 0;) {
        if (formattedText[i] == cursor->numberAfterCursor.front()) {
            ++count;
            if (count == cursor->repetitionCountFromEnd) {
                return pf::Range{static_cast<std::int64_t>(i), 1};
            }
        }
    }
    return std::nullopt;
}
