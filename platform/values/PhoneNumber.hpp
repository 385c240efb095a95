// A telephone number that the phone-number parser recognised as valid. A plain value.
#pragma once

#include <string>

namespace pf {

struct PhoneNumber {
    enum class Type {
        FixedLine,
        Mobile,
        FixedLineOrMobile,
        TollFree,
        PremiumRate,
        SharedCost,
        Voip,
        PersonalNumber,
        Pager,
        Uan,
        Voicemail,
    };

    int countryCode = 0;         // 33 for France
    std::string nationalNumber;  // the national significant number, digits only ("612345678")
    std::string regionCode;      // "FR"; "001" for numbers of no country
    Type type = Type::FixedLine;

    friend bool operator==(const PhoneNumber&, const PhoneNumber&) = default;
};

}  // namespace pf
