/*
 * Makes the chat screens' keyboards and drawer pickers behind the InputObjectFactory interface, so
 * that a caller gets an OVInputType and need not know the concrete class. install() puts an
 * instance in the shared slot; after that a request goes through one of the overrides, which hands
 * its arguments on to the matching class. Only text input needs a translation first:
 * textInputKeyboard() runs its mode choice through textFieldMode(). No override checks or corrects
 * its arguments, so ranges and limits are up to the caller and the object made.
 */
#include "Merrow/inputfactory/ChatInputObjectFactory.hpp"

#include "DORavuZuzodad/values/NFBTextFieldMode.hpp"
#include "Merrow/chatinputs/OVBooleanInputKeyboard.hpp"
#include "Merrow/chatinputs/OVCustomControllerInputKeyboard.hpp"
#include "Merrow/chatinputs/OVInvisibleCustomControllerInput.hpp"
#include "Merrow/chatinputs/OVTextInputKeyboard.hpp"
#include "Merrow/content/OVSimpleObject.hpp"
#include "Merrow/photo/OVPhotoInputKeyboard.hpp"
#include "Merrow/pickers/OVBasicInputPickerController.hpp"
#include "Merrow/pickers/OVCustomNumberInputKeyboard.hpp"
#include "Merrow/pickers/OVCustomTagPickerViewController.hpp"
#include "Merrow/pickers/OVDateInputKeyboard.hpp"
#include "Merrow/pickers/OVDistanceInputKeyboard.hpp"
#include "Merrow/pickers/OVDurationInputKeyboard.hpp"

// Each call builds another instance and hands it to setShared(), so a second call registers a new
// factory rather than keeping the first.
void ChatInputObjectFactory::install() {
    InputObjectFactory::setShared(std::make_shared<ChatInputObjectFactory>());
}

std::shared_ptr<NFBTextFieldMode> ChatInputObjectFactory::textFieldMode(const OVTextFieldModeChoice& choice) {
    using Factory = OVTextFieldModeChoice::Factory;
    switch (choice.factory()) {
        case Factory::standardText:
            return NFBTextFieldMode::standardText();
        case Factory::givenName:
            // withContent() decides whether the traits also carry a text content type: email(true)
            // gives one, email(false) gives the same keyboard without it.
            return NFBTextFieldMode::givenName(choice.withContent());
        case Factory::familyName:
            return NFBTextFieldMode::familyName(choice.withContent());
        case Factory::email:
            return NFBTextFieldMode::email(choice.withContent());
        case Factory::password:
            return NFBTextFieldMode::password(choice.withContent());
        case Factory::phone:
            return NFBTextFieldMode::phone(choice.withContent());
        case Factory::decimalPad: {
            // Starts from the standard traits and changes only the keyboard. This relies on
            // standardText() returning a new object each time; a shared one would keep the decimal
            // pad for later plain text fields.
            auto mode = NFBTextFieldMode::standardText();
            mode->keyboardType = pf::UIKeyboardType::decimalPad;
            return mode;
        }
    }
    // Reached only by a factory value that has no case above; it falls back to plain text, so the
    // result is not left undefined.
    return NFBTextFieldMode::standardText();
}

std::shared_ptr<OVInputType> ChatInputObjectFactory::booleanInputKeyboard(
    std::shared_ptr<OVSimpleObject> positive, std::shared_ptr<OVSimpleObject> negative) {
    return std::make_shared<OVBooleanInputKeyboard>(std::move(positive), std::move(negative));
}

std::shared_ptr<OVInputType> ChatInputObjectFactory::textInputKeyboard(
    OVTextFieldType type, OVTextFieldModeChoice textMode, std::optional<std::string> placeholder) {
    // The choice is turned into form builder traits here, so the keyboard receives an
    // NFBTextFieldMode and not the contract's own type.
    return std::make_shared<OVTextInputKeyboard>(std::move(type), textFieldMode(textMode),
                                                 std::move(placeholder));
}

std::shared_ptr<OVInputType> ChatInputObjectFactory::basicInputPickerController(
    Items content, bool sortAlpha, OVBasicInputLayoutMode layoutMode) {
    // With sortAlpha set, the items Beta, Alpha come out with Alpha first.
    return OVBasicInputPickerController::controller(std::move(content), sortAlpha, std::move(layoutMode));
}

std::shared_ptr<OVInputType> ChatInputObjectFactory::customTagPickerViewController(
    Items content, bool sortAlpha, std::optional<std::string> placeHolder) {
    return OVCustomTagPickerViewController::controller(content, sortAlpha, std::move(placeHolder));
}

std::shared_ptr<OVInputType> ChatInputObjectFactory::photoInputKeyboard(
    double maxImageWidth, std::optional<std::string> skipMessage) {
    // Built through make(), and the result already has its pickerController.
    return OVPhotoInputKeyboard::make(maxImageWidth, std::move(skipMessage));
}

std::shared_ptr<OVInputType> ChatInputObjectFactory::dateInputKeyboard(OVDateInputMode mode, pf::Date date,
                                                                       std::optional<pf::Date> minDate,
                                                                       std::optional<pf::Date> maxDate) {
    // The two limits are independent: either may be empty while the other is set.
    return std::make_shared<OVDateInputKeyboard>(mode, date, minDate, maxDate);
}

std::shared_ptr<OVInputType> ChatInputObjectFactory::durationInputKeyboard(double duration,
                                                                           std::int64_t maxHours,
                                                                           bool showSeconds) {
    return std::make_shared<OVDurationInputKeyboard>(duration, maxHours, showSeconds);
}

std::shared_ptr<OVInputType> ChatInputObjectFactory::distanceInputKeyboard(ov::DistanceMode mode,
                                                                           double distance) {
    return std::make_shared<OVDistanceInputKeyboard>(mode, distance);
}

std::shared_ptr<OVInputType> ChatInputObjectFactory::customNumberInputKeyboard(
    std::int64_t value, std::int64_t min, std::int64_t max, std::int64_t step, std::string unit,
    std::optional<std::string> unitPluralForm) {
    // Four integers of one type stand side by side, so the compiler cannot notice a swap; keep the
    // order value, min, max, step.
    return std::make_shared<OVCustomNumberInputKeyboard>(value, min, max, step, std::move(unit),
                                                         std::move(unitPluralForm));
}

std::shared_ptr<OVInputType> ChatInputObjectFactory::customControllerInputKeyboard(
    std::string controllerName, std::string openMessage, std::optional<std::string> skipMessage) {
    // The first two arguments are both plain strings, so their order matters too: controller name,
    // then open message.
    return std::make_shared<OVCustomControllerInputKeyboard>(std::move(controllerName),
                                                             std::move(openMessage), std::move(skipMessage));
}

std::shared_ptr<OVInputType> ChatInputObjectFactory::invisibleCustomControllerInput(
    std::string controllerName, double delay) {
    return std::make_shared<OVInvisibleCustomControllerInput>(std::move(controllerName), delay);
}
