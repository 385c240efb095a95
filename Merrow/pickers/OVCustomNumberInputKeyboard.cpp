/*
 * Offers a range of whole numbers as a one-column wheel and sends the chosen number together with
 * its text and unit. show() builds the rows and the starting row, then puts the wheel screen into
 * the input view; the screen calls back to format a selection or to send it. A selection is a list
 * with the number's decimal text as its one entry, and the same text serves as the row's id.
 */
#include "Merrow/pickers/OVCustomNumberInputKeyboard.hpp"

#include <cstdint>
#include <limits>

#include "Merrow/chatinputs/OVPlaceHolderInputView.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/pickers/OVCustomWheelInputViewController.hpp"
#include "Merrow/pickers/WheelTextHelpers.hpp"

namespace {

constexpr pf::CGFloat kColumnWidth = 200;

}  // namespace

void OVCustomNumberInputKeyboard::show(const std::shared_ptr<pf::UIViewController>& presenting,
                                       OVInputSendClosure didSendClosure) {
    setSendClosure(std::move(didSendClosure));
    // The screen receives these closures and this object holds the screen, so a strong capture
    // could keep both alive forever. Once the keyboard is gone, the text reads as "" and a send
    // does nothing.
    std::weak_ptr<OVInputKeyboardType> weakSelf = weak_from_this();
    auto screen = OVCustomWheelInputViewController::controller(
        pickerModel(), component(startValue()),
        [weakSelf](const Selection& selection) -> std::string {
            auto self = std::static_pointer_cast<OVCustomNumberInputKeyboard>(weakSelf.lock());
            return self ? self->formattedStr(selection).value_or("") : std::string();
        },
        [weakSelf](const Selection& selection) {
            if (auto self = std::static_pointer_cast<OVCustomNumberInputKeyboard>(weakSelf.lock())) {
                self->send(selection);
            }
        });
    mainController = screen;
    requiredInputView("OVCustomNumberInputKeyboard").addControllerAndAnimation(presenting, mainController);
}

void OVCustomNumberInputKeyboard::hide() {
    requiredInputView("OVCustomNumberInputKeyboard").removeSubviewWithAnimation();
    // The screen is only detached from its parent here; mainController stays set, and the next
    // show() replaces it.
    if (mainController) {
        mainController->removeFromParent();
    }
}

void OVCustomNumberInputKeyboard::send(const Selection& selection) {
    auto text = formattedStr(selection);
    if (!text) {
        return;
    }
    // Number and text are both read from the same selection, so they agree in the message.
    const auto number = valueFromComponent(selection);
    if (m_sendClosure && *m_sendClosure) {
        (*m_sendClosure)(OVMessageContent(OVMessageContent::Number{static_cast<double>(number), *text}), {},
                         nullptr);
    }
}

OVCustomNumberInputKeyboard::Selection OVCustomNumberInputKeyboard::component(std::int64_t number) const {
    return {std::to_string(number)};
}

// Reverses component(): {"12"} gives 12. An empty selection counts as 0.
std::int64_t OVCustomNumberInputKeyboard::valueFromComponent(const Selection& component) const {
    return component.empty() ? 0 : ov::wheel::readInteger(component.front());
}

std::optional<std::string> OVCustomNumberInputKeyboard::formattedStr(const Selection& component) const {
    const auto text = std::to_string(valueFromComponent(component));
    return text + " " + unitLabel(text);
}

std::string OVCustomNumberInputKeyboard::unitLabel(const std::string& number) const {
    if (ov::wheel::readInteger(number) == 0) {
        return unit;
    }
    return unitPluralForm.value_or(unit);
}

std::vector<std::shared_ptr<NKPickerColumn>> OVCustomNumberInputKeyboard::pickerModel() {
    NKPickerColumn::Items rows;
    // A step below 1 would never reach the maximum, so it gives no rows; neither does a minimum
    // above the maximum. With 0 to 10 in steps of 3 the rows are 0, 3, 6 and 9.
    if (step >= 1) {
        for (std::int64_t v = min; v <= max; v += step) {
            auto text = std::to_string(v);
            rows.push_back(std::make_shared<NFBSimpleObject>(text, text));
            // The next value would pass the largest integer: this one is the last.
            if (v > std::numeric_limits<std::int64_t>::max() - step) {
                break;
            }
        }
    }
    std::weak_ptr<OVInputKeyboardType> weakSelf = weak_from_this();
    auto label = [weakSelf](const NKPickerColumn::Item& item) -> std::optional<std::string> {
        auto self = std::static_pointer_cast<OVCustomNumberInputKeyboard>(weakSelf.lock());
        if (!self) {
            return std::string();
        }
        return self->unitLabel(item && item->id ? *item->id : std::string());
    };
    // The starting value is passed as text in the form of the row ids, and startValue() picks a
    // number that is among the rows whenever there are any.
    return {std::make_shared<NKPickerColumn>(label, kColumnWidth, std::move(rows),
                                             std::to_string(startValue()), false)};
}

// Finds the row nearest to the value, clamped to the first and last rows. When there are no rows,
// it returns the value unchanged; that check also keeps a zero step out of the divisions below.
std::int64_t OVCustomNumberInputKeyboard::startValue() const {
    if (step < 1 || min > max) {
        return value;
    }
    if (value <= min) {
        return min;
    }
    // Distances from the minimum are taken as unsigned numbers: between two signed 64-bit
    // integers they may pass the largest signed one, never the largest unsigned one.
    const auto unsignedStep = static_cast<std::uint64_t>(step);
    const auto offset = [this](std::int64_t v) {
        return static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(min);
    };
    const auto at = [this](std::uint64_t distance) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(min) + distance);
    };
    // The last row can lie below the maximum: for 0 to 10 in steps of 3 it is at distance 9, so a
    // value of 10 or more starts at 9.
    const std::uint64_t last = offset(max) / unsignedStep * unsignedStep;
    const std::uint64_t distance = offset(value);
    if (distance >= last) {
        return at(last);
    }
    const std::uint64_t below = distance / unsignedStep * unsignedStep;
    const std::uint64_t past = distance - below;
    // With rows 0, 3, 6 and 9, value 5 has 3 below it and is 2 past that; 2 > 1, so it starts at
    // 6. A tie goes to the lower row. Comparing with the remainder of the step avoids doubling,
    // which could overflow.
    return at(past > unsignedStep - past ? below + unsignedStep : below);
}
