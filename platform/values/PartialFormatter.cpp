/*
 * Formats a phone number while it is being typed and extracts its national part. Both public paths
 * start with the same reading step, which reduces the text to digits and an optional plus, lets
 * libphonenumber parse them, and falls back to prefix rules while the number is too incomplete to
 * parse. Formatting then replays the digits through a fresh as-you-type formatter and records the
 * region found; extracting the national number changes no state.
 */
#include "platform/values/PartialFormatter.hpp"

#include <memory>

#include <phonenumbers/asyoutypeformatter.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/runtime/Error.hpp"
#include "platform/values/PhoneNumberLibrary.hpp"
#include "platform/values/PhoneNumbers.hpp"

namespace pf {

namespace lib = i18n::phonenumbers;

// What the formatter makes of a typed text.
struct PartialFormatter::Reading {
    bool plus = false;           // a leading plus sign was kept
    std::string digits;          // every digit typed, ASCII
    std::string nationalNumber;  // the national significant number, before the digit cap
    std::string region;          // the region the number belongs to
};

namespace {

constexpr char32_t kFullwidthPlus = 0xFF0B;

// The digits (as ASCII) and a leading plus sign of the text; everything else is dropped.
void collectDigits(std::string_view text, bool keepPlus, bool& plus, std::string& digits) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // U8_NEXT works with 32-bit offsets, hence the clamp.
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // Ill-formed UTF-8 yields a negative value, but the index has already advanced, so
        // skipping can't loop forever.
        if (c < 0) {
            continue;
        }
        if (c == '+' || c == static_cast<UChar32>(kFullwidthPlus)) {
            // A plus counts only before the first digit: "(+33" keeps it, "06+1" drops it.
            if (keepPlus && !plus && digits.empty()) {
                plus = true;
            }
            continue;
        }
        if (u_isdigit(c)) {
            digits.push_back(static_cast<char>('0' + u_charDigitValue(c)));
        }
    }
}

// The digits without the region's national prefix, when they start with it.
std::string withoutNationalPrefix(const std::string& digits, const std::string& region) {
    std::string prefix;
    // The `true` asks for the prefix without non-digit marks, so it can be compared with plain
    // digits. In France "0612" becomes "612".
    phonelib::util().GetNddPrefixForRegion(region, true, &prefix);
    if (!prefix.empty() && digits.size() >= prefix.size() && digits.compare(0, prefix.size(), prefix) == 0) {
        return digits.substr(prefix.size());
    }
    return digits;
}

std::string regionForCountryCode(int countryCode) {
    std::string region;
    phonelib::util().GetRegionCodeForCountryCode(countryCode, &region);
    return region;
}

}  // namespace

PartialFormatter::PartialFormatter(std::string defaultRegion, bool withPrefix, std::optional<int> maxDigits)
    : m_defaultRegion(phonelib::regionCode(defaultRegion)), m_withPrefix(withPrefix) {
    setMaxDigits(maxDigits);
    m_currentRegion = m_defaultRegion;
}

void PartialFormatter::setDefaultRegion(std::string region) {
    // The current region keeps its old value until the next formatPartial call.
    m_defaultRegion = phonelib::regionCode(region);
}

void PartialFormatter::setMaxDigits(std::optional<int> maxDigits) {
    if (maxDigits && *maxDigits < 0) {
        fatal("PartialFormatter: maxDigits must not be negative");
    }
    m_maxDigits = maxDigits;
}

PartialFormatter::Reading PartialFormatter::read(std::string_view rawNumber) const {
    Reading reading;
    reading.region = m_defaultRegion;
    if (rawNumber.size() > PhoneNumbers::kMaxTextLength) {
        return reading;
    }
    collectDigits(rawNumber, m_withPrefix, reading.plus, reading.digits);
    if (reading.digits.empty()) {
        return reading;
    }
    auto& util = phonelib::util();
    lib::PhoneNumber number;
    std::string text = (reading.plus ? "+" : "") + reading.digits;
    bool parsed =
        util.ParseAndKeepRawInput(text, m_defaultRegion, &number) == lib::PhoneNumberUtil::NO_PARSING_ERROR;
    // True for a plus sign, but also for an international dialling prefix such as 0033 typed in
    // France. With prefixes off, such a number skips the block below and is treated as national
    // digits.
    bool codeFromText = parsed && number.country_code_source() != lib::PhoneNumber::FROM_DEFAULT_COUNTRY;
    if (parsed && (!codeFromText || m_withPrefix)) {
        util.GetNationalSignificantNumber(number, &reading.nationalNumber);
        // The parser keeps the national prefix of a number too short to be possible yet.
        if (!codeFromText && reading.nationalNumber == reading.digits && !util.IsPossibleNumber(number)) {
            // For France, "0612" comes back from the parser unchanged, and the leading 0 is
            // removed here to give "612".
            reading.nationalNumber = withoutNationalPrefix(reading.digits, m_defaultRegion);
        }
        if (codeFromText) {
            std::string region;
            util.GetRegionCodeForNumber(number, &region);
            // An unfinished number may match no region of its calling code, so the code's main
            // region stands in: an incomplete +1 number gives US.
            if (region.empty() || region == "ZZ") {
                region = regionForCountryCode(number.country_code());
            }
            reading.region = region;
        }
        return reading;
    }
    if (reading.plus) {
        // A calling code still being typed: the longest known code of one to three digits.
        for (std::size_t length = std::min<std::size_t>(3, reading.digits.size()); length >= 1; --length) {
            int code = std::stoi(reading.digits.substr(0, length));
            std::string region = regionForCountryCode(code);
            if (region != "ZZ") {
                reading.region = region;
                reading.nationalNumber = reading.digits.substr(length);
                return reading;
            }
        }
        return reading;
    }
    reading.nationalNumber = withoutNationalPrefix(reading.digits, m_defaultRegion);
    return reading;
}

std::optional<std::string> PartialFormatter::formatPartial(std::string_view rawNumber) {
    Reading reading = read(rawNumber);
    // Set before the length check, so an overlong text also resets the region to the default.
    m_currentRegion = reading.region;
    if (rawNumber.size() > PhoneNumbers::kMaxTextLength) {
        return std::nullopt;
    }
    std::string digits = reading.digits;
    if (m_maxDigits && reading.nationalNumber.size() > static_cast<std::size_t>(*m_maxDigits)) {
        // The excess is measured on the national number but cut from the end of the typed digits,
        // which keeps the calling code and prefix. With a cap of 9 in France, "06123456789" has 10
        // national digits, so one goes and "0612345678" is formatted.
        std::size_t extra = reading.nationalNumber.size() - static_cast<std::size_t>(*m_maxDigits);
        digits.resize(digits.size() - std::min(extra, digits.size()));
    }
    // A new formatter per call means edits in the middle of the text need no special handling. It
    // starts from the default region and recognises a calling code from the plus and digits it is
    // fed.
    std::unique_ptr<lib::AsYouTypeFormatter> formatter(
        phonelib::util().GetAsYouTypeFormatter(m_defaultRegion));
    std::string formatted = reading.plus ? "+" : "";
    if (reading.plus) {
        formatter->InputDigit('+', &formatted);
    }
    for (char digit : digits) {
        // Each call replaces `formatted` with the whole text so far, so the last one leaves the
        // result. Without digits, the text is empty or just "+".
        formatter->InputDigit(static_cast<lib::char32>(digit), &formatted);
    }
    return formatted;
}

std::string PartialFormatter::nationalNumber(std::string_view rawNumber) const {
    std::string national = read(rawNumber).nationalNumber;
    // Applies the same cap as formatPartial, here directly to the national digits.
    if (m_maxDigits && national.size() > static_cast<std::size_t>(*m_maxDigits)) {
        national.resize(static_cast<std::size_t>(*m_maxDigits));
    }
    return national;
}

}  // namespace pf
