/*
 * Builds the input object a message asks for by visiting the stored case and forwarding its
 * payload to the registered factory. A typed keyboard takes one more step: its keyboard type works
 * out the field and traits before the factory is reached. The missing start date and hour limit
 * are filled in during the call, so the stored description stays as it was.
 */
#include "Merrow/inputcontract/OVMessageInputType.hpp"

#include "Merrow/inputcontract/InputObjectFactory.hpp"

namespace {

// The duration wheel's hour limit when the input names none.
constexpr std::int64_t kDefaultMaxHours = 72;

// Gathers the call operators of the lambdas in one object, so std::visit picks the lambda by the
// type of the active case. A case added to the variant without a lambda of its own stops the
// build.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Lets the lambda types, which cannot be spelled out, be deduced from the braces.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

std::shared_ptr<OVInputType> OVMessageInputType::inputType() const {
    // Returns before the factory lookup, so `none` works even with no factory registered. The None
    // lambda below must stay all the same, because std::visit has to accept each alternative.
    if (isNone()) {
        return nullptr;
    }
    InputObjectFactory& factory = InputObjectFactory::required();
    return std::visit(
        Overloaded{
            [](const None&) -> std::shared_ptr<OVInputType> { return nullptr; },
            [&](const BooleanKeyboard& c) { return factory.booleanInputKeyboard(c.positive, c.negative); },
            [&](const Keyboard& c) { return c.type.inputType(c.placeHolder); },
            [&](const MultipleButton& c) {
                return factory.basicInputPickerController(c.content, c.sortAlpha,
                                                          OVBasicInputLayoutMode::list(c.allowSearch));
            },
            [&](const CollectionView& c) {
                return factory.basicInputPickerController(c.content, c.sortAlpha,
                                                          OVBasicInputLayoutMode::collection());
            },
            [&](const TagPicker& c) {
                return factory.customTagPickerViewController(c.content, c.sortAlpha, c.placeHolder);
            },
            [&](const ImagePicker& c) { return factory.photoInputKeyboard(c.maxImageWidth, c.skipMessage); },
            [&](const DatePicker& c) {
                return factory.dateInputKeyboard(c.mode, c.date.value_or(pf::Date::now()), c.minDate,
                                                 c.maxDate);
            },
            [&](const DurationPicker& c) {
                // Only exactly 0 counts as unset: 0 becomes 72, while 5 stays 5 and -3 stays -3.
                return factory.durationInputKeyboard(
                    c.duration, c.maxHours == 0 ? kDefaultMaxHours : c.maxHours, c.showSeconds);
            },
            [&](const DistancePicker& c) { return factory.distanceInputKeyboard(c.mode, c.valueInMeter); },
            [&](const CustomNumberPicker& c) {
                return factory.customNumberInputKeyboard(c.value, c.min, c.max, c.step, c.unit,
                                                         c.unitPluralForm);
            },
            [&](const CustomPicker& c) -> std::shared_ptr<OVInputType> {
                if (const auto* button = c.triggerOption.asButton()) {
                    return factory.customControllerInputKeyboard(c.controllerName, button->openMessage,
                                                                 button->skipMessage);
                }
                // The trigger holds one of two cases, so a null asButton() means this pointer is
                // set. A third trigger case would break that reasoning.
                return factory.invisibleCustomControllerInput(c.controllerName,
                                                              c.triggerOption.asAutomatically()->delay);
            },
        },
        m_case);
}
