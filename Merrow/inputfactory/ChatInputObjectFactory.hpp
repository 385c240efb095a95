// The input-object factory of the chat screens: the one that the SDK registers at start-up, so
// that the input descriptions of the store (which sit below the screens) make the real
// keyboards and drawer pickers. Every call makes a new object owned by the caller; the drawer
// pickers come from their storyboard scenes with their views not loaded yet. Main thread.
#pragma once

#include "Merrow/inputcontract/InputObjectFactory.hpp"

class NFBTextFieldMode;

class ChatInputObjectFactory : public InputObjectFactory {
public:
    // Registers a new factory as the process's input-object factory.
    static void install();

    // The form builder's text traits for a text-mode choice.
    static std::shared_ptr<NFBTextFieldMode> textFieldMode(const OVTextFieldModeChoice& choice);

    std::shared_ptr<OVInputType> booleanInputKeyboard(std::shared_ptr<OVSimpleObject> positive,
                                                      std::shared_ptr<OVSimpleObject> negative) override;
    std::shared_ptr<OVInputType> textInputKeyboard(OVTextFieldType type, OVTextFieldModeChoice textMode,
                                                   std::optional<std::string> placeholder) override;
    std::shared_ptr<OVInputType> basicInputPickerController(Items content, bool sortAlpha,
                                                            OVBasicInputLayoutMode layoutMode) override;
    std::shared_ptr<OVInputType> customTagPickerViewController(
        Items content, bool sortAlpha, std::optional<std::string> placeHolder) override;
    std::shared_ptr<OVInputType> photoInputKeyboard(double maxImageWidth,
                                                    std::optional<std::string> skipMessage) override;
    std::shared_ptr<OVInputType> dateInputKeyboard(OVDateInputMode mode, pf::Date date,
                                                   std::optional<pf::Date> minDate,
                                                   std::optional<pf::Date> maxDate) override;
    std::shared_ptr<OVInputType> durationInputKeyboard(double duration, std::int64_t maxHours,
                                                       bool showSeconds) override;
    std::shared_ptr<OVInputType> distanceInputKeyboard(ov::DistanceMode mode, double distance) override;
    std::shared_ptr<OVInputType> customNumberInputKeyboard(
        std::int64_t value, std::int64_t min, std::int64_t max, std::int64_t step, std::string unit,
        std::optional<std::string> unitPluralForm) override;
    std::shared_ptr<OVInputType> customControllerInputKeyboard(
        std::string controllerName, std::string openMessage, std::optional<std::string> skipMessage) override;
    std::shared_ptr<OVInputType> invisibleCustomControllerInput(std::string controllerName,
                                                                double delay) override;
};
