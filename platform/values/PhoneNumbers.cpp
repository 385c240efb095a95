/*
 * Turns text into a checked PhoneNumber with libphonenumber. The text passes a length limit, the
 * library's parser, its validity check and a type mapping in that order, and a failure at any of
 * them gives none. The fields are filled in after the last check, so a caller never sees a
 * half-built number. The library object behind it is shared by the process and set up on first
 * use.
 */
#include "platform/values/PhoneNumbers.hpp"

#include <phonenumbers/logger.h>

#include "platform/values/PhoneNumberLibrary.hpp"

namespace pf {

namespace phonelib {

// The static's initialiser runs once, even when threads race to it, so the logger is in place
// before a caller gets the object.
i18n::phonenumbers::PhoneNumberUtil& util() {
    static i18n::phonenumbers::PhoneNumberUtil* instance = [] {
        auto* made = i18n::phonenumbers::PhoneNumberUtil::GetInstance();
        // The library takes ownership of the logger.
        made->SetLogger(new i18n::phonenumbers::NullLogger());
        return made;
    }();
    return *instance;
}

// Changes ASCII letters only, so the locale has no say: "fr" becomes "FR" and other bytes pass
// unchanged.
std::string regionCode(std::string_view region) {
    std::string code(region);
    for (char& c : code) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return code;
}

}  // namespace phonelib

namespace {

std::optional<PhoneNumber::Type> knownType(i18n::phonenumbers::PhoneNumberUtil::PhoneNumberType type) {
    using Lib = i18n::phonenumbers::PhoneNumberUtil;
    switch (type) {
        case Lib::FIXED_LINE:
            return PhoneNumber::Type::FixedLine;
        case Lib::MOBILE:
            return PhoneNumber::Type::Mobile;
        case Lib::FIXED_LINE_OR_MOBILE:
            return PhoneNumber::Type::FixedLineOrMobile;
        case Lib::TOLL_FREE:
            return PhoneNumber::Type::TollFree;
        case Lib::PREMIUM_RATE:
            return PhoneNumber::Type::PremiumRate;
        case Lib::SHARED_COST:
            return PhoneNumber::Type::SharedCost;
        case Lib::VOIP:
            return PhoneNumber::Type::Voip;
        case Lib::PERSONAL_NUMBER:
            return PhoneNumber::Type::PersonalNumber;
        case Lib::PAGER:
            return PhoneNumber::Type::Pager;
        case Lib::UAN:
            return PhoneNumber::Type::Uan;
        case Lib::VOICEMAIL:
            return PhoneNumber::Type::Voicemail;
        case Lib::UNKNOWN:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<PhoneNumber> PhoneNumbers::parse(std::string_view text, std::string_view region) {
    if (text.size() > kMaxTextLength) {
        return std::nullopt;
    }
    auto& util = phonelib::util();
    i18n::phonenumbers::PhoneNumber number;
    if (util.Parse(std::string(text), phonelib::regionCode(region), &number) !=
        i18n::phonenumbers::PhoneNumberUtil::NO_PARSING_ERROR) {
        return std::nullopt;
    }
    // Checks the number against the rules of its own country, so a valid "+33" number passes even
    // when `region` is "US".
    if (!util.IsValidNumber(number)) {
        return std::nullopt;
    }
    auto type = knownType(util.GetNumberType(number));
    if (!type) {
        return std::nullopt;
    }
    PhoneNumber parsed;
    parsed.countryCode = number.country_code();
    // Gives the digits as text, with the leading zeros an integer would lose, as in Italian
    // numbers.
    util.GetNationalSignificantNumber(number, &parsed.nationalNumber);
    util.GetRegionCodeForNumber(number, &parsed.regionCode);
    parsed.type = *type;
    return parsed;
}

}  // namespace pf
