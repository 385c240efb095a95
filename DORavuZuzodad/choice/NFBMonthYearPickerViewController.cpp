#include "DORavuZuzodad/choice/NFBMonthYearPickerViewController.hpp"

#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/runtime/Error.hpp"

std::shared_ptr<pf::UIViewController> NFBMonthYearPickerViewController::controller(
    std::pair<int, int> initialMY, EditingBlock editingBlock) {
    auto screen = pf::UIViewController::make<NFBMonthYearPickerViewController>(std::nullopt, nullptr);
    screen->currentValue = initialMY;
    screen->editingBlock = std::move(editingBlock);
    return screen;
}

void NFBMonthYearPickerViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    pf::precondition(currentValue.has_value(), "the month and year screen loaded without a starting value");
    // The screen is made without a nib, so its view starts clear; the wheels' dark texts need
    // a light screen behind them.
    view()->setBackgroundColor(pf::UIColor::white());
    datePicker = NFBMonthYearPickerView::make();
    nk::addFullScreenView(*view(), datePicker);
    datePicker->setMonth(currentValue->first);
    datePicker->setYear(currentValue->second);
    datePicker->onDateSelected = editingBlock;
}
