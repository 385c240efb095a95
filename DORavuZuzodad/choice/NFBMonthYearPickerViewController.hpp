// A screen that shows a month and year picker over its whole view, starting on a given month
// and year, and hands every choice of the user to its creator's closure.
//
// `controller(initialMY, editingBlock)` makes the screen (without a nib) for the caller to
// present or push. When the view loads the screen makes its picker (`datePicker`), pins it to
// the four edges of the view, moves it to `currentValue` and passes `editingBlock` on as the
// picker's `onDateSelected`: the block runs at each choice, not for the starting value and not
// when the screen closes (it has no buttons). A view that loads without `currentValue` is a
// programming error. The screen owns its picker and the block. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "DORavuZuzodad/choice/NFBMonthYearPickerView.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

class NFBMonthYearPickerViewController : public pf::UIViewController {
public:
    using EditingBlock = std::function<void(int month, int year)>;

    NFBMonthYearPickerViewController() = default;
    // init(nibName:bundle:).
    NFBMonthYearPickerViewController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle)
        : pf::UIViewController(std::move(nibName), std::move(bundle)) {}

    // The picker on screen, made when the view loads.
    std::shared_ptr<NFBMonthYearPickerView> datePicker;
    // The (month, year) the picker shows first.
    std::optional<std::pair<int, int>> currentValue;
    // Receives every choice of the user as (month, year).
    EditingBlock editingBlock;

    static std::shared_ptr<pf::UIViewController> controller(std::pair<int, int> initialMY,
                                                            EditingBlock editingBlock);

    void viewDidLoad() override;
};
