/*
 * Asks for a distance in metres with either one metre wheel or a kilometre wheel beside a metre
 * wheel. component() splits a distance into row ids and distanceFromComponent() joins them again;
 * both rely on toValue() reading back the whole numbers that formatted() writes. show() starts the
 * wheels from distance and gives the screen closures that lead back to formattedStr() for the
 * bar's text and to send() for the answer. formattedStr() also stores the distance it reads, so
 * showing the keyboard again starts from the last selection.
 */
#include "Merrow/pickers/OVDistanceInputKeyboard.hpp"

#include <cmath>

#include "DORavuZuzodad/rows/DistanceHelpers.hpp"
#include "DORavuZuzodad/rows/SuiteUntil.hpp"
#include "Merrow/chatinputs/OVPlaceHolderInputView.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/pickers/OVCustomWheelInputViewController.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/values/NumberFormatter.hpp"

namespace {

using UnitStyle = pf::LengthFormatter::UnitStyle;
using Kind = ov::DistanceMode::Kind;

constexpr pf::CGFloat kKmMeterColumnWidth = 100;
constexpr pf::CGFloat kMeterColumnWidth = 150;
// The metre wheel beside the kilometres runs below one kilometre.
constexpr std::int64_t kMetresPerKm = 1000;

// Double.formatted(allowsFloat:): the number in the locale's decimal style (grouping, decimal
// mark, at most three fraction digits); the flag only changes what the formatter would read.
std::string formatted(double number, bool allowsFloat = false) {
    pf::NumberFormatter formatter(pf::NumberFormatter::Style::Decimal);
    formatter.setAllowsFloats(allowsFloat);
    return formatter.string(number).value_or("");
}

// String.toValue(): a whole number in the locale's decimal style; 0 for anything else.
double toValue(const std::string& text) {
    // Must use the same style as formatted(), because row ids are localised text: where a comma
    // groups digits, 1500 becomes "1,500" and is read back as 1500.
    pf::NumberFormatter formatter(pf::NumberFormatter::Style::Decimal);
    formatter.setAllowsFloats(false);
    return formatter.number(text).value_or(0);
}

std::string kmUnit(double value, UnitStyle style = UnitStyle::Medium) {
    return pf::LengthFormatter().unitString(value, pf::LengthFormatter::Unit::Kilometer, style);
}

std::string meterUnit(double value, UnitStyle style = UnitStyle::Medium) {
    return pf::LengthFormatter().unitString(value, pf::LengthFormatter::Unit::Meter, style);
}

// The rows of a wheel: id and title both the number's text.
NKPickerColumn::Items rows(const std::vector<std::int64_t>& numbers) {
    NKPickerColumn::Items items;
    items.reserve(numbers.size());
    for (auto n : numbers) {
        // The text doubles as the id, so a start id from component() matches a row when both
        // format to the same string.
        auto text = formatted(static_cast<double>(n));
        items.push_back(std::make_shared<NFBSimpleObject>(text, text));
    }
    return items;
}

// The unit beside a wheel's selection, in medium style, for the number of the row's id.
NKPickerColumn::LabelClosure unitLabel(std::string (*unit)(double, UnitStyle)) {
    return [unit](const NKPickerColumn::Item& item) -> std::optional<std::string> {
        // A missing item or id counts as 0, so the label still gets a unit.
        return unit(item && item->id ? toValue(*item->id) : 0, UnitStyle::Medium);
    };
}

// Whether every wheel of the mode has at least one value.
bool everyWheelHasValues(const ov::DistanceMode& mode) {
    // The kilometre wheel needs a maximum of at least 1, and the metre wheel a step that fits its
    // span. With a maximum of 5 and a step of 2000 the check fails, since 2000 exceeds the 1000
    // metres of the second wheel.
    const auto step = mode.stepMeter();
    if (mode.kind() == Kind::meter) {
        return step >= 1 && step <= mode.max();
    }
    return mode.max() >= 1 && step >= 1 && step <= kMetresPerKm;
}

}  // namespace

void OVDistanceInputKeyboard::show(const std::shared_ptr<pf::UIViewController>& presenting,
                                   OVInputSendClosure didSendClosure) {
    auto& slot = requiredInputView("OVDistanceInputKeyboard");
    if (!everyWheelHasValues(mode)) {
        pf::fatal("OVDistanceInputKeyboard: the distance mode leaves a wheel without values");
    }
    if (!std::isfinite(distance)) {
        pf::fatal("OVDistanceInputKeyboard: the start distance is not a finite number of metres");
    }
    // Stored before the screen exists, because send() reads it from the keyboard when the bar is
    // tapped.
    setSendClosure(std::move(didSendClosure));
    // The keyboard owns the screen, which stores both closures; strong captures would close a
    // cycle. Once the keyboard is gone, the bar's text comes out empty and a tap sends nothing.
    std::weak_ptr<OVInputKeyboardType> weakSelf = weak_from_this();
    mainController = OVCustomWheelInputViewController::controller(
        pickerModel(), component(distance),
        [weakSelf](const Selection& selection) -> std::string {
            auto self = std::static_pointer_cast<OVDistanceInputKeyboard>(weakSelf.lock());
            return self ? self->formattedStr(selection).value_or("") : std::string();
        },
        [weakSelf](const Selection& selection) {
            if (auto self = std::static_pointer_cast<OVDistanceInputKeyboard>(weakSelf.lock())) {
                self->send(selection);
            }
        });
    slot.addControllerAndAnimation(presenting, mainController);
}

void OVDistanceInputKeyboard::hide() {
    requiredInputView("OVDistanceInputKeyboard").removeSubviewWithAnimation();
    if (mainController) {
        mainController->removeFromParent();
    }
}

void OVDistanceInputKeyboard::send(const Selection& selection) {
    auto text = formattedStr(selection);
    if (!text) {
        return;
    }
    const double metres = distanceFromComponent(selection);
    if (m_sendClosure && *m_sendClosure) {
        (*m_sendClosure)(OVMessageContent(OVMessageContent::Distance{metres, *text}), {}, nullptr);
    }
}

OVDistanceInputKeyboard::Selection OVDistanceInputKeyboard::component(double metres) const {
    if (mode.kind() == Kind::meter) {
        return {formatted(metres)};
    }
    return {formatted(nfb::km(metres)), formatted(nfb::meterComponent(metres))};
}

double OVDistanceInputKeyboard::distanceFromComponent(const Selection& component) const {
    // A missing entry or unreadable text counts as 0. With two wheels, {"2", "500"} gives 2 * 1000
    // + 500 = 2500, and {"2"} alone gives 2000.
    const auto at = [&](std::size_t i) { return i < component.size() ? toValue(component[i]) : 0.0; };
    if (mode.kind() == Kind::meter) {
        return at(0);
    }
    return at(0) * 1000 + at(1);
}

std::optional<std::string> OVDistanceInputKeyboard::formattedStr(const Selection& component) {
    const double d = distanceFromComponent(component);
    distance = d;
    // A distance of 750 stays in metres in both modes, while 2500 does so in metre mode alone.
    if (mode.kind() == Kind::meter || d < 1000) {
        return formatted(d) + " " + meterUnit(d, titleFormaterStyle);
    }
    if (nfb::meterComponent(d) == 0) {
        const double km = nfb::km(d);
        return formatted(km) + " " + kmUnit(km, titleFormaterStyle);
    }
    // Plain division keeps the fraction: 2005 metres become 2.005, and the formatter's three
    // fraction digits are just enough for whole metres.
    const double km = d / 1000;
    return formatted(km, true) + " " + kmUnit(km, titleFormaterStyle);
}

// The column order must match component(): ids are read back by position, so swapping kilometres
// and metres would misread a selection. start has one entry in metre mode and two otherwise, which
// makes start[1] valid below.
std::vector<std::shared_ptr<NKPickerColumn>> OVDistanceInputKeyboard::pickerModel() const {
    const auto start = component(distance);
    if (mode.kind() == Kind::meter) {
        return {std::make_shared<NKPickerColumn>(unitLabel(meterUnit), kMeterColumnWidth,
                                                 rows(nfb::suiteUntil(mode.max(), mode.stepMeter())),
                                                 start[0], false)};
    }
    return {
        std::make_shared<NKPickerColumn>(unitLabel(kmUnit), kKmMeterColumnWidth,
                                         rows(nfb::suiteUntil(mode.max())), start[0], false),
        std::make_shared<NKPickerColumn>(unitLabel(meterUnit), kKmMeterColumnWidth,
                                         rows(nfb::suiteUntil(kMetresPerKm, mode.stepMeter())), start[1],
                                         true),
    };
}
