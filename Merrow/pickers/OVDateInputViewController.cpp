/*
 * Builds a storyboard scene with a date picker above a bar area, and runs the screen that ties
 * them together. controller() fetches the screen and stores the date, bounds, mode and send
 * closure, which viewDidLoad() later uses to set up the picker and the bar. After that currentDate
 * is the shared state: valueDidChanged() overwrites it from the picker, and sendMessage() reads
 * it. The mode chooses both the picker's mode and the text format, so the picker, the label and
 * the sent text agree.
 */
#include "Merrow/pickers/OVDateInputViewController.hpp"

#include <utility>

#include "Merrow/chatinputs/InputPickerStoryboard.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/pickers/DateInputFormatters.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "NKExtensions/ui/UIStoryboardHelpers.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/core/UIScreen.hpp"

namespace {

// The height of the picker; the bar's container below it is as high as the bar.
constexpr pf::CGFloat kPickerHeight = pf::UIDatePicker::kHeight;
constexpr pf::CGFloat kDateInputViewControllerBarHeight = 56;

// The scene's view: the date picker across the top and the bar's container under it, both as
// wide as the view.
std::shared_ptr<pf::UIView> makeDateScreenView(pf::UIViewController& owner) {
    const pf::CGFloat width = pf::UIScreen::main().bounds().size.width;
    auto root = pf::UIView::make(pf::Rect{0, 0, width, kPickerHeight + kDateInputViewControllerBarHeight});
    root->setBackgroundColor(pf::UIColor::white());

    auto picker = pf::UIView::make<pf::UIDatePicker>(pf::Rect{0, 0, width, kPickerHeight});
    // The explicit constraints below take the place of the ones the autoresizing mask would
    // otherwise add; with both sets present they could conflict.
    picker->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto barArea = pf::UIView::make(pf::Rect{0, kPickerHeight, width, kDateInputViewControllerBarHeight});
    barArea->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(picker);
    root->addSubview(barArea);
    // The chain from the root's top through picker and bar to its bottom, plus the two fixed
    // heights, gives the root its height: kPickerHeight + 56.
    root->addConstraints({
        picker->topAnchor().constraint(root->topAnchor()),
        picker->leadingAnchor().constraint(root->leadingAnchor()),
        root->trailingAnchor().constraint(picker->trailingAnchor()),
        barArea->topAnchor().constraint(picker->bottomAnchor()),
        barArea->leadingAnchor().constraint(root->leadingAnchor()),
        root->trailingAnchor().constraint(barArea->trailingAnchor()),
        root->bottomAnchor().constraint(barArea->bottomAnchor()),
    });
    picker->addConstraint(picker->heightAnchor().constraint(kPickerHeight));
    barArea->addConstraint(barArea->heightAnchor().constraint(kDateInputViewControllerBarHeight));

    // Both outlets are weak, and the root keeps their views alive as its subviews.
    if (auto* screen = dynamic_cast<OVDateInputViewController*>(&owner)) {
        screen->datePicker = picker;
        screen->inputPlaceHolder = barArea;
    }
    return root;
}

pf::UIDatePicker::Mode pickerMode(OVDateInputMode mode) {
    switch (mode) {
        case OVDateInputMode::time:
            return pf::UIDatePicker::Mode::time;
        case OVDateInputMode::date:
            return pf::UIDatePicker::Mode::date;
        case OVDateInputMode::dateAndTime:
            return pf::UIDatePicker::Mode::dateAndTime;
    }
    // Reached for a value outside the three enumerators, such as one cast from an integer.
    // formattedDate() and dateFormatter() fall back to date and time as well, so picker and text
    // still match.
    return pf::UIDatePicker::Mode::dateAndTime;
}

}  // namespace

void OVDateInputViewController::registerScene() {
    // The storyboard holds the scenes of several inputs: the scene joins what is there.
    ov::addInputPickerScene(
        kSceneId,
        [] { return std::make_shared<OVDateInputViewController>(std::string(kSceneId), ov::MerrowBundle()); },
        makeDateScreenView);
}

std::shared_ptr<OVDateInputViewController> OVDateInputViewController::controller(
    OVDateInputMode mode, pf::Date currentDate, std::optional<pf::Date> minDate,
    std::optional<pf::Date> maxDate, std::optional<std::string> placeHolder,
    std::optional<OVInputSendClosure> sendClosure) {
    registerScene();
    auto screen = std::dynamic_pointer_cast<OVDateInputViewController>(
        nk::controller(kStoryboardName, std::string(kSceneId), ov::MerrowBundle()));
    if (!screen) {
        pf::fatal("the scene \"DateInputViewController\" of \"InputPicker\" is not a date screen");
    }
    // These must be in place before the view loads: viewDidLoad() hands the bounds and mode to the
    // picker once. A later change of mode would alter the text but not the picker.
    screen->currentDate = currentDate;
    screen->minDate = minDate;
    screen->maxDate = maxDate;
    screen->sendClosure = std::move(sendClosure);
    screen->placeHolder = std::move(placeHolder);
    screen->mode = mode;
    return screen;
}

// Goes through the same three cases as dateFormatter(). A new mode needs a case in both and in
// pickerMode(), or it ends up as date and time.
std::string OVDateInputViewController::formattedDate(pf::Date date) {
    switch (mode) {
        case OVDateInputMode::time:
            return ov::formatDefaultTime(date);
        case OVDateInputMode::date:
            return ov::formatDefaultDate(date);
        case OVDateInputMode::dateAndTime:
            return ov::formatDefaultDateAndTime(date);
    }
    return ov::formatDefaultDateAndTime(date);
}

pf::DateFormatter OVDateInputViewController::dateFormatter() {
    switch (mode) {
        case OVDateInputMode::time:
            return ov::defaultTimeFormatter();
        case OVDateInputMode::date:
            return ov::defaultDateFormatter();
        case OVDateInputMode::dateAndTime:
            return ov::defaultDateAndTimeFormatter();
    }
    return ov::defaultDateAndTimeFormatter();
}

void OVDateInputViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    auto picker = datePicker.lock();
    auto barArea = inputPlaceHolder.lock();
    if (!picker || !barArea) {
        pf::fatal("OVDateInputViewController: datePicker and inputPlaceHolder must be connected");
    }
    if (!currentDate) {
        pf::fatal("OVDateInputViewController: the view loaded without a start date");
    }

    picker->setDate(*currentDate);
    picker->setDatePickerMode(pickerMode(mode));
    picker->setMinimumDate(minDate);
    picker->setMaximumDate(maxDate);
    picker->addTarget(shared_from_this(), PF_SELECTOR(OVDateInputViewController, valueDidChanged),
                      pf::UIControlEvents::valueChanged);

    // The screen owns the bar and the bar keeps this closure, so a strong capture would keep the
    // screen alive for good.
    std::weak_ptr<OVDateInputViewController> weakSelf =
        std::static_pointer_cast<OVDateInputViewController>(shared_from_this());
    button = OVButtonInputView::view(formattedDate(*currentDate), std::nullopt, std::nullopt, [weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->sendMessage();
        }
    });
    // The bar sends the date, as every answer bar's send control does.
    button->fakeButton->accessibilityIdentifier = "send";
    nk::addFullScreenView(*barArea, button);
}

void OVDateInputViewController::valueDidChanged(pf::UIDatePicker& sender) {
    // The label is written from currentDate, the value sendMessage() formats again, so what is
    // shown and what is sent come from one date.
    currentDate = sender.date();
    if (button && button->label) {
        button->label->setText(formattedDate(*currentDate));
    }
}

void OVDateInputViewController::sendMessage() {
    // Two levels can be empty: the optional itself and the std::function inside it, as when the
    // date keyboard passes on an empty closure. Calling an empty std::function would throw
    // std::bad_function_call.
    if (!sendClosure || !*sendClosure || !currentDate) {
        return;
    }
    (*sendClosure)(OVMessageContent(OVMessageContent::Date{*currentDate, formattedDate(*currentDate)}), {},
                   nullptr);
}
