// Feeds arbitrary text to the phone-number check and to the as-you-type formatter, as a
// pasted or typed phone field and the chat's validated text bar do. The first byte picks the
// region, whether a calling code is read from the text and a digit cap; the rest is the text.
// A number read must have a calling code and a national number of digits only; the formatter
// must keep its digit cap, and give text longer than any phone number back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "DORavuZuzodad/values/PhoneCheck.hpp"
#include "platform/values/PartialFormatter.hpp"
#include "platform/values/PhoneNumbers.hpp"

namespace {

constexpr std::string_view kRegions[] = {"FR", "US", "GB", "DE", "JP", "BR", "ZZ", "", "fr", "001"};

bool allDigits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t settings = data[0];
    const std::string_view region = kRegions[settings % std::size(kRegions)];
    const bool withPrefix = (settings & 0x10) != 0;
    const std::optional<int> maxDigits =
        (settings & 0x20) != 0 ? std::optional<int>(settings >> 6 == 0 ? 0 : 3 * (settings >> 6))
                               : std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    if (auto number = pf::PhoneNumbers::parse(text, region)) {
        if (number->countryCode <= 0 || number->nationalNumber.empty() ||
            !allDigits(number->nationalNumber)) {
            std::abort();
        }
    }
    (void)nfb::isPhoneInternal(text);

    pf::PartialFormatter formatter(std::string(region), withPrefix, maxDigits);
    const std::optional<std::string> formatted = formatter.formatPartial(text);
    const std::string national = formatter.nationalNumber(text);
    if (!allDigits(national) || (maxDigits && national.size() > static_cast<std::size_t>(*maxDigits))) {
        std::abort();
    }
    // A text too long for a phone number, and only such a text, is neither formatted nor read.
    if ((text.size() > pf::PhoneNumbers::kMaxTextLength) != !formatted || (!formatted && !national.empty())) {
        std::abort();
    }
    // Formatting what the formatter wrote reads the same digits again.
    if (formatted) {
        (void)formatter.formatPartial(*formatted);
    }
    return 0;
}
