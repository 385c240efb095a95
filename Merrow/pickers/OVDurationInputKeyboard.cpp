/*
 * Asks for a duration on a wheel of hours, one of minutes and, with showSeconds, one of seconds,
 * and answers with the total in seconds and its text. show() splits the start duration into one
 * text per wheel and gives the wheel screen its columns and two closures, one that formats a
 * selection and one that sends it. Both read the selection through durationFromComponent(), so the
 * text and the number sent come from the same sum. The start duration and the number of hours must
 * be set before show() or pickerModel(), which otherwise stop with a fatal error.
 */
#include "Merrow/pickers/OVDurationInputKeyboard.hpp"

#include <algorithm>
#include <cmath>

#include "DORavuZuzodad/rows/SuiteUntil.hpp"
#include "Merrow/chatinputs/OVPlaceHolderInputView.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/pickers/OVCustomWheelInputViewController.hpp"
#include "Merrow/pickers/WheelTextHelpers.hpp"
#include "NKExtensions/core/NumberHelpers.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/values/DurationFormatter.hpp"

namespace {

using UnitsStyle = pf::DurationFormatter::UnitsStyle;
using Unit = pf::DurationFormatter::Unit;

constexpr pf::CGFloat kDurationInputKeyboardColumnWidth = 95;

// The unit word the duration formatter writes beside `text` units of `unit` (each `seconds`
// long): the formatted count with every occurrence of `text` and every space removed.
std::string unitWord(const std::string& text, Unit unit, double seconds, UnitsStyle style) {
    pf::DurationFormatter formatter;
    formatter.setAllowedUnits(unit);
    formatter.setUnitsStyle(style);
    // Formatting the real count lets the formatter choose the form of the word: in English "1
    // hour" leaves "hour" and "5 hours" leaves "hours".
    std::string word =
        formatter.string(static_cast<double>(ov::wheel::readInteger(text)) * seconds).value_or("");
    // An empty text is found at every position and erasing it removes nothing, so without this
    // test the loop would not end.
    if (!text.empty()) {
        for (auto at = word.find(text); at != std::string::npos; at = word.find(text, at)) {
            word.erase(at, text.size());
        }
    }
    std::erase(word, ' ');
    return word;
}

// String.hourLabel(), minuteLabel(), secondLabel().
std::string hourLabel(const std::string& text) {
    return unitWord(text, Unit::Hour, 3600, UnitsStyle::Full);
}
std::string minuteLabel(const std::string& text) {
    return unitWord(text, Unit::Minute, 60, UnitsStyle::Short);
}
std::string secondLabel(const std::string& text) {
    return unitWord(text, Unit::Second, 1, UnitsStyle::Abbreviated);
}

NKPickerColumn::LabelClosure labelOf(std::string (*label)(const std::string&)) {
    return [label](const NKPickerColumn::Item& item) -> std::optional<std::string> {
        // A missing row, or one without an id, is labelled as an empty text.
        return label(item && item->id ? *item->id : std::string());
    };
}

}  // namespace

void OVDurationInputKeyboard::show(const std::shared_ptr<pf::UIViewController>& presenting,
                                   OVInputSendClosure didSendClosure) {
    auto& slot = requiredInputView("OVDurationInputKeyboard");
    if (!duration || !maxHours) {
        pf::fatal("OVDurationInputKeyboard: shown without a start duration or a number of hours");
    }
    setSendClosure(std::move(didSendClosure));
    auto model = pickerModel();
    auto start = component(*duration);
    // The keyboard holds the screen and the screen keeps the closures, so strong captures would
    // form a cycle. Once the keyboard is gone, a selection formats as an empty text and sending
    // does nothing.
    std::weak_ptr<OVInputKeyboardType> weakSelf = weak_from_this();
    mainController = OVCustomWheelInputViewController::controller(
        std::move(model), std::move(start),
        [weakSelf](const Selection& selection) -> std::string {
            auto self = std::static_pointer_cast<OVDurationInputKeyboard>(weakSelf.lock());
            return self ? self->formattedStr(selection).value_or("") : std::string();
        },
        [weakSelf](const Selection& selection) {
            if (auto self = std::static_pointer_cast<OVDurationInputKeyboard>(weakSelf.lock())) {
                self->send(selection);
            }
        });
    slot.addControllerAndAnimation(presenting, mainController);
}

void OVDurationInputKeyboard::hide() {
    requiredInputView("OVDurationInputKeyboard").removeSubviewWithAnimation();
    // Null when nothing has been shown yet. The screen stays held after hiding, until the next
    // show() replaces it.
    if (mainController) {
        mainController->removeFromParent();
    }
}

void OVDurationInputKeyboard::send(const Selection& selection) {
    auto text = formattedStr(selection);
    // A selection the formatter has no text for is not sent at all.
    if (!text) {
        return;
    }
    const double seconds = durationFromComponent(selection);
    if (m_sendClosure && *m_sendClosure) {
        (*m_sendClosure)(OVMessageContent(OVMessageContent::Duration{seconds, *text}), {}, nullptr);
    }
}

OVDurationInputKeyboard::Selection OVDurationInputKeyboard::component(double seconds) const {
    // Checked before the value is split into whole numbers; fabs() holds negative durations to the
    // same bound.
    if (!std::isfinite(seconds) || std::fabs(seconds) > nk::kMaxDuration) {
        pf::fatal("OVDurationInputKeyboard: the duration is not a finite number of seconds");
    }
    // The order hours, minutes, seconds is shared with the columns of pickerModel() and the
    // indexes in durationFromComponent(); a change here must be made in all three.
    Selection texts{std::to_string(nk::hours(seconds)), std::to_string(nk::minuteComponent(seconds))};
    if (showSeconds) {
        texts.push_back(std::to_string(nk::secondComponent(seconds)));
    }
    return texts;
}

double OVDurationInputKeyboard::durationFromComponent(const Selection& component) const {
    const auto at = [&](std::size_t i) {
        // A text missing from the selection counts as 0, so a short selection is not read past its
        // end.
        return i < component.size() ? static_cast<double>(ov::wheel::readInteger(component[i])) : 0.0;
    };
    // "1" and "30" give 30 * 60 + 1 * 3600 = 5400 seconds; with showSeconds, "1", "2" and "5" give
    // 3725.
    const double minutesAndHours = at(1) * 60 + at(0) * 3600;
    return showSeconds ? at(2) + minutesAndHours : minutesAndHours;
}

std::optional<std::string> OVDurationInputKeyboard::formattedStr(const Selection& component) const {
    pf::DurationFormatter formatter;
    formatter.setUnitsStyle(UnitsStyle::Short);
    // Days are allowed although no wheel shows them, so 25 hours are written as one day and one
    // hour.
    unsigned units = Unit::Day | Unit::Hour | Unit::Minute;
    if (showSeconds) {
        units |= Unit::Second;
    }
    formatter.setAllowedUnits(units);
    return formatter.string(durationFromComponent(component));
}

std::vector<std::shared_ptr<NKPickerColumn>> OVDurationInputKeyboard::pickerModel() const {
    if (!duration || !maxHours) {
        pf::fatal("OVDurationInputKeyboard: no start duration or number of hours");
    }
    const auto start = component(*duration);
    // The hours wheel gets at least one value even when maxHours is 0 or negative. component()
    // returns at least two texts, so start[0] and start[1] exist.
    std::vector<std::shared_ptr<NKPickerColumn>> columns{
        std::make_shared<NKPickerColumn>(labelOf(hourLabel), kDurationInputKeyboardColumnWidth,
                                         NKPickerColumn::numberItems(std::max<std::int64_t>(*maxHours, 1)),
                                         start[0], false),
        std::make_shared<NKPickerColumn>(labelOf(minuteLabel), kDurationInputKeyboardColumnWidth,
                                         NKPickerColumn::numberItems(60), start[1], true),
    };
    // start[2] exists only under this same flag, which makes component() add the seconds.
    if (showSeconds) {
        columns.push_back(std::make_shared<NKPickerColumn>(labelOf(secondLabel),
                                                           kDurationInputKeyboardColumnWidth,
                                                           NKPickerColumn::numberItems(60), start[2], true));
    }
    return columns;
}
