// The number input record: distance, altitude, duration or a custom number. Fields after
// the shared ones: `type`, `placeholder`, `placeholderId`, `min`, `max`, `step`, `unit`,
// `showSeconds`, `useKeyboard`, `gdpr`, `deleted`. Main thread.
#pragma once

#include "Merrow/storemodel/OVChatInputKind.hpp"
#include "Merrow/storemodel/OVNumberInputType.hpp"

class OVChatInputNumber : public OVChatInputKind<OVChatInputNumber>,
                          public OVChatInputStoredPlaceholder<OVChatInputNumber> {
public:
    enum Field : std::size_t {
        kId,
        kContextKey,
        kUpdatedAt,
        kType,
        kPlaceholder,
        kPlaceholderId,
        kMin,
        kMax,
        kStep,
        kUnit,
        kShowSeconds,
        kUseKeyboard,
        kGdpr,
        kDeleted
    };

    static const pf::RecordType& declaredType();
    using OVChatInputKind::OVChatInputKind;

    std::string type() const { return stringField(kType); }
    void setType(std::string v) { setStringField(kType, std::move(v)); }
    std::int64_t min() const { return int64Field(kMin); }
    void setMin(std::int64_t v) { setInt64Field(kMin, v); }
    std::int64_t max() const { return int64Field(kMax); }
    void setMax(std::int64_t v) { setInt64Field(kMax, v); }
    std::int64_t step() const { return int64Field(kStep); }
    void setStep(std::int64_t v) { setInt64Field(kStep, v); }
    std::optional<std::string> unit() const { return optionalStringField(kUnit); }
    void setUnit(std::optional<std::string> v) { setOptionalStringField(kUnit, std::move(v)); }
    bool showSeconds() const { return boolField(kShowSeconds); }
    void setShowSeconds(bool v) { setBoolField(kShowSeconds, v); }
    bool useKeyboard() const { return boolField(kUseKeyboard); }
    void setUseKeyboard(bool v) { setBoolField(kUseKeyboard, v); }

    void configureFor(const OVWMInput& input, std::string_view languageCode,
                      std::string_view defaultLanguageCode, const OVWMBot& bot) override;

    // The number kind of the stored `type`. A custom number follows the stored `useKeyboard`,
    // except that bounds no wheel can show (see wheelValueCount()), or that give more than
    // InputConstants::maxWheelRows values, give the number keyboard; a duration's hours wheel
    // stops at InputConstants::maxWheelRows hours. A type that is none of the four names also
    // gives the number keyboard. Only an imported record can hold such a type or such bounds of
    // a custom number, while the hours come from the bot. Each case logs a warning saying what
    // was refused.
    OVNumberInputType numberInputType() const;

    // Whether a custom number of these bounds is typed rather than picked on a wheel: when a
    // bound or the step is missing, the step is not positive, max < min, the count of values
    // (max - min) / step + 1 leaves the 64-bit range, or it exceeds
    // InputConstants::maxValuesWithoutNumberKeyboard.
    static bool useKeyboardFor(std::optional<std::int64_t> min, std::optional<std::int64_t> max,
                               std::optional<std::int64_t> step);
    // The number of values of a wheel from `min` to `max` in steps of `step`, both bounds
    // included; none when the step is not positive, max < min, or the count leaves the 64-bit
    // range.
    static std::optional<std::int64_t> wheelValueCount(std::int64_t min, std::int64_t max, std::int64_t step);
};
