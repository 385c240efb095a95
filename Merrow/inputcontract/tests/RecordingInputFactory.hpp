// A fake InputObjectFactory for tests: every call appends one line that names the input
// object and its arguments, and returns a new FakeInput that reports the layout mode the
// real object of that name reports (the two drawer pickers `multipleSizeDrawer`, every other
// input `fixeSizeKeyboard`).
#pragma once

#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Merrow/content/OVSimpleObject.hpp"
#include "Merrow/inputcontract/InputObjectFactory.hpp"

namespace ov::test {

// The least an input object can be: a fixed layout mode and a slot for the send closure. It does
// not call the closure itself; a test that wants an answer sent has to invoke sendClosure().
class FakeInput : public OVInputType {
public:
    FakeInput(std::string made, OVInputLayoutMode mode) : made(std::move(made)), mode(mode) {}
    // Refers to the member itself, so the reference is valid only as long as this input lives and
    // shows any closure set later.
    const std::optional<OVInputSendClosure>& sendClosure() const override { return closure; }
    // Replaces the earlier closure. The optional then holds a value even if `c` is an empty
    // function, so has_value() alone does not mean it can be called.
    void setSendClosure(OVInputSendClosure c) override { closure = std::move(c); }
    OVInputLayoutMode layoutMode() const override { return mode; }

    // The same line the recorder stored for the call that made this input.
    std::string made;
    OVInputLayoutMode mode;
    std::optional<OVInputSendClosure> closure;
};

// Each override turns its arguments into text with the static helpers and hands the line to
// made(), which records it and creates the input. Tests compare whole lines, so a change of
// spacing, order or wording here has to be repeated in their expected strings.
class RecordingInputFactory : public InputObjectFactory {
public:
    std::vector<std::string> calls;

    // Installs a new recorder as the process's factory and returns it.
    static std::shared_ptr<RecordingInputFactory> install() {
        auto factory = std::make_shared<RecordingInputFactory>();
        InputObjectFactory::setShared(factory);
        // The caller holds the same recorder that is registered, which is how a test reads the
        // calls made by the code it runs.
        return factory;
    }

    // Needs at least one recorded call, since back() on an empty vector is undefined. Use the
    // reference at once: the next call may move the strings.
    const std::string& last() const { return calls.back(); }

    // The quotes keep a present text apart from a missing one: the word none as a text gives
    // "none" in quotes, absence gives it bare.
    static std::string text(const std::optional<std::string>& value) {
        return value ? "\"" + *value + "\"" : "none";
    }
    // An item with id y and title Yes gives y:Yes. A missing id shows as ? and a missing title as
    // -, so an incomplete item still differs from a null pointer.
    static std::string item(const std::shared_ptr<OVSimpleObject>& object) {
        if (!object) {
            return "null";
        }
        return object->id.value_or("?") + ":" + object->title.value_or("-");
    }
    static std::string items(const Items& content) {
        std::string out = "[";
        for (std::size_t i = 0; i < content.size(); ++i) {
            // The comma goes before each item but the first: two items give [y:Yes,n:No], an empty
            // list gives [].
            out += (i ? "," : "") + item(content[i]);
        }
        return out + "]";
    }
    // Uses the stream's default of six significant digits: 12.5 gives 12.5 and 5000000 gives
    // 5e+06. Values that differ only beyond the sixth digit give the same text, so expected values
    // should be short or formatted with this method too.
    static std::string number(double value) {
        std::ostringstream out;
        out << value;
        return out.str();
    }
    static std::string date(const std::optional<pf::Date>& value) {
        return value ? number(value->timeIntervalSince1970()) : "none";
    }
    static std::string fieldType(const OVTextFieldType& type) {
        if (type.kind() == OVTextFieldType::Kind::textView) {
            return "textView";
        }
        std::string out = "textField[";
        for (std::size_t i = 0; i < type.validationRules().size(); ++i) {
            const auto& rule = type.validationRules()[i];
            out += i ? "," : "";
            // There is no default branch, so a new kind would leave an empty place between the
            // commas until it gets a case here.
            switch (rule.kind()) {
                case OVValidationCondition::Kind::isEmail:
                    out += "isEmail";
                    break;
                case OVValidationCondition::Kind::isNotEmpty:
                    out += "isNotEmpty";
                    break;
                case OVValidationCondition::Kind::isPhone:
                    out += "isPhone";
                    break;
            }
            // A custom message follows its rule in parentheses, so isEmail with the message Bad
            // gives isEmail(Bad).
            if (rule.customErrorMessage()) {
                out += "(" + *rule.customErrorMessage() + ")";
            }
        }
        return out + "]";
    }
    static std::string mode(const OVTextFieldModeChoice& choice) {
        // Indexed by the numeric value of Factory, so the names must keep the order of the enum:
        // decimalPad is 6 and reads the seventh entry. A new enumerator needs its name here, or
        // the lookup reads past the end.
        static const char* names[] = {"standardText", "givenName", "familyName", "email",
                                      "password",     "phone",     "decimalPad"};
        return std::string(names[static_cast<int>(choice.factory())]) +
               (choice.withContent() ? "+content" : "");
    }

    std::shared_ptr<OVInputType> booleanInputKeyboard(std::shared_ptr<OVSimpleObject> positive,
                                                      std::shared_ptr<OVSimpleObject> negative) override {
        return made("OVBooleanInputKeyboard(" + item(positive) + ", " + item(negative) + ")");
    }
    std::shared_ptr<OVInputType> textInputKeyboard(OVTextFieldType type, OVTextFieldModeChoice textMode,
                                                   std::optional<std::string> placeholder) override {
        return made("OVTextInputKeyboard(" + fieldType(type) + ", " + mode(textMode) + ", " +
                    text(placeholder) + ")");
    }
    std::shared_ptr<OVInputType> basicInputPickerController(Items content, bool sortAlpha,
                                                            OVBasicInputLayoutMode layoutMode) override {
        // The search flag is written for a list only; a collection has just its name.
        std::string layout =
            layoutMode.kind() == OVBasicInputLayoutMode::Kind::collection
                ? "collection"
                : std::string("list(showSearch: ") + (layoutMode.showSearch() ? "true" : "false") + ")";
        // The drawer mode has to be passed explicitly, because made() assumes the fixed-height
        // slot.
        return made("OVBasicInputPickerController(" + items(content) +
                        ", sortAlpha: " + (sortAlpha ? "true" : "false") + ", " + layout + ")",
                    OVInputLayoutMode::multipleSizeDrawer);
    }
    std::shared_ptr<OVInputType> customTagPickerViewController(
        Items content, bool sortAlpha, std::optional<std::string> placeHolder) override {
        return made("OVCustomTagPickerViewController(" + items(content) +
                        ", sortAlpha: " + (sortAlpha ? "true" : "false") + ", " + text(placeHolder) + ")",
                    OVInputLayoutMode::multipleSizeDrawer);
    }
    std::shared_ptr<OVInputType> photoInputKeyboard(double maxImageWidth,
                                                    std::optional<std::string> skipMessage) override {
        return made("OVPhotoInputKeyboard(" + number(maxImageWidth) + ", " + text(skipMessage) + ")");
    }
    std::shared_ptr<OVInputType> dateInputKeyboard(OVDateInputMode dateMode, pf::Date start,
                                                   std::optional<pf::Date> minDate,
                                                   std::optional<pf::Date> maxDate) override {
        // Follows the order of OVDateInputMode in the same way: dateAndTime is 2 and reads the
        // third entry.
        static const char* modes[] = {"time", "date", "dateAndTime"};
        return made(std::string("OVDateInputKeyboard(") + modes[static_cast<int>(dateMode)] + ", " +
                    date(start) + ", " + date(minDate) + ", " + date(maxDate) + ")");
    }
    std::shared_ptr<OVInputType> durationInputKeyboard(double duration, std::int64_t maxHours,
                                                       bool showSeconds) override {
        return made("OVDurationInputKeyboard(" + number(duration) + ", " + std::to_string(maxHours) + ", " +
                    (showSeconds ? "true" : "false") + ")");
    }
    std::shared_ptr<OVInputType> distanceInputKeyboard(ov::DistanceMode distanceMode,
                                                       double distance) override {
        // Any kind other than kmMeter is written as meter, so a further kind would need its own
        // branch to be told apart.
        std::string kind = distanceMode.kind() == ov::DistanceMode::Kind::kmMeter ? "kmMeter" : "meter";
        return made("OVDistanceInputKeyboard(" + kind + "(" + std::to_string(distanceMode.max()) + ", " +
                    std::to_string(distanceMode.stepMeter()) + "), " + number(distance) + ")");
    }
    std::shared_ptr<OVInputType> customNumberInputKeyboard(
        std::int64_t value, std::int64_t min, std::int64_t max, std::int64_t step, std::string unit,
        std::optional<std::string> unitPluralForm) override {
        // std::to_string writes these integers in full, without the rounding that number() applies
        // to doubles.
        return made("OVCustomNumberInputKeyboard(" + std::to_string(value) + ", " + std::to_string(min) +
                    ", " + std::to_string(max) + ", " + std::to_string(step) + ", \"" + unit + "\", " +
                    text(unitPluralForm) + ")");
    }
    std::shared_ptr<OVInputType> customControllerInputKeyboard(
        std::string controllerName, std::string openMessage,
        std::optional<std::string> skipMessage) override {
        return made("OVCustomControllerInputKeyboard(\"" + controllerName + "\", \"" + openMessage + "\", " +
                    text(skipMessage) + ")");
    }
    std::shared_ptr<OVInputType> invisibleCustomControllerInput(std::string controllerName,
                                                                double delay) override {
        return made("OVInvisibleCustomControllerInput(\"" + controllerName + "\", " + number(delay) + ")");
    }

private:
    std::shared_ptr<OVInputType> made(std::string line,
                                      OVInputLayoutMode layout = OVInputLayoutMode::fixeSizeKeyboard) {
        // The line is copied into `calls` before the next statement moves it into the input; in
        // the reverse order the recorder would store a moved-from string.
        calls.push_back(line);
        return std::make_shared<FakeInput>(std::move(line), layout);
    }
};

}  // namespace ov::test
