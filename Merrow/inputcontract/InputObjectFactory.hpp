// Makes the input objects of the chat screens, one method per input object.
//
// The chat screens sit above the input descriptions, so the descriptions reach them through
// this interface: the SDK registers the screens' factory at start-up with setShared(), and
// OVMessageInputType::inputType() and OVChatInputKeyboardType::inputType() call it. Each call
// makes a new object that belongs to the caller. The registration lives in the service
// context; calls happen on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/inputcontract/DistanceMode.hpp"
#include "Merrow/inputcontract/OVBasicInputLayoutMode.hpp"
#include "Merrow/inputcontract/OVDateInputMode.hpp"
#include "Merrow/inputcontract/OVInputType.hpp"
#include "Merrow/inputcontract/OVTextFieldModeChoice.hpp"
#include "Merrow/inputcontract/OVTextFieldType.hpp"
#include "platform/values/Date.hpp"

class OVSimpleObject;

class InputObjectFactory {
public:
    using Items = std::vector<std::shared_ptr<OVSimpleObject>>;

    virtual ~InputObjectFactory() = default;

    // The yes/no keyboard.
    virtual std::shared_ptr<OVInputType> booleanInputKeyboard(std::shared_ptr<OVSimpleObject> positive,
                                                              std::shared_ptr<OVSimpleObject> negative) = 0;
    // The typed-text keyboard.
    virtual std::shared_ptr<OVInputType> textInputKeyboard(OVTextFieldType type,
                                                           OVTextFieldModeChoice textMode,
                                                           std::optional<std::string> placeholder) = 0;
    // The drawer picker of items, as a list or a collection.
    virtual std::shared_ptr<OVInputType> basicInputPickerController(Items content, bool sortAlpha,
                                                                    OVBasicInputLayoutMode layoutMode) = 0;
    // The drawer tag picker.
    virtual std::shared_ptr<OVInputType> customTagPickerViewController(
        Items content, bool sortAlpha, std::optional<std::string> placeHolder) = 0;
    // The photo keyboard.
    virtual std::shared_ptr<OVInputType> photoInputKeyboard(double maxImageWidth,
                                                            std::optional<std::string> skipMessage) = 0;
    // The date keyboard.
    virtual std::shared_ptr<OVInputType> dateInputKeyboard(OVDateInputMode mode, pf::Date date,
                                                           std::optional<pf::Date> minDate,
                                                           std::optional<pf::Date> maxDate) = 0;
    // The duration wheels; `duration` in seconds.
    virtual std::shared_ptr<OVInputType> durationInputKeyboard(double duration, std::int64_t maxHours,
                                                               bool showSeconds) = 0;
    // The distance wheels; `distance` in metres.
    virtual std::shared_ptr<OVInputType> distanceInputKeyboard(ov::DistanceMode mode, double distance) = 0;
    // The wheel of integers with a unit.
    virtual std::shared_ptr<OVInputType> customNumberInputKeyboard(
        std::int64_t value, std::int64_t min, std::int64_t max, std::int64_t step, std::string unit,
        std::optional<std::string> unitPluralForm) = 0;
    // The button that opens the host's screen `controllerName`.
    virtual std::shared_ptr<OVInputType> customControllerInputKeyboard(
        std::string controllerName, std::string openMessage, std::optional<std::string> skipMessage) = 0;
    // The input without controls that asks for the host's screen after `delay` seconds.
    virtual std::shared_ptr<OVInputType> invisibleCustomControllerInput(std::string controllerName,
                                                                        double delay) = 0;

    // The registered factory; null until one is registered.
    static std::shared_ptr<InputObjectFactory> shared();
    // Registers `factory` (null removes the registration).
    static void setShared(std::shared_ptr<InputObjectFactory> factory);
    // The registered factory; asking before the SDK registered one is a programming error.
    static InputObjectFactory& required();
};
