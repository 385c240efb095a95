// As-you-type formatting of a telephone number being typed, over libphonenumber's metadata.
//
// The formatter reads only the digits of its input (any script's decimal digits, as ASCII)
// and a leading plus sign ('+' or U+FF0B); everything else is dropped. With `withPrefix`
// on, a leading "+" and country calling code, or the default region's international
// dialling prefix and a code, choose the country whose rules format the number; with it
// off, no calling code is taken from the text: a plus sign is dropped and the digits are
// a number of the default region. `maxDigits` caps the national significant number:
// further digits are dropped from its end. A text longer than PhoneNumbers::kMaxTextLength
// is no number being typed: it is neither read nor formatted, and the formatter says so
// without a copy of it (its user keeps the text it has), at the same cost however long it is.
//
// `currentRegion` is the region of the last formatted number: the one its calling code
// names, else the default region. `nationalNumber` gives a text's national significant
// number: its digits without international prefix, calling code and national prefix.
//
// Owned by its user (one per phone field); one thread at a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pf {

class PartialFormatter {
public:
    explicit PartialFormatter(std::string defaultRegion, bool withPrefix = true,
                              std::optional<int> maxDigits = std::nullopt);

    const std::string& defaultRegion() const { return m_defaultRegion; }
    void setDefaultRegion(std::string region);
    bool withPrefix() const { return m_withPrefix; }
    void setWithPrefix(bool withPrefix) { m_withPrefix = withPrefix; }
    std::optional<int> maxDigits() const { return m_maxDigits; }
    // A negative limit is a programming error.
    void setMaxDigits(std::optional<int> maxDigits);

    // The typed number formatted so far ("+33 6 12 34 56 78", "06 12 34"). Sets currentRegion.
    // None for a text longer than PhoneNumbers::kMaxTextLength, which stays as it is, and
    // currentRegion becomes the default region.
    std::optional<std::string> formatPartial(std::string_view rawNumber);

    const std::string& currentRegion() const { return m_currentRegion; }

    // The empty text for a text longer than PhoneNumbers::kMaxTextLength.
    std::string nationalNumber(std::string_view rawNumber) const;

private:
    struct Reading;
    Reading read(std::string_view rawNumber) const;

    std::string m_defaultRegion;
    bool m_withPrefix;
    std::optional<int> m_maxDigits;
    std::string m_currentRegion;
};

}  // namespace pf
