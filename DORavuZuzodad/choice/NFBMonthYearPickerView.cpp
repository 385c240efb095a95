/*
 * Runs a picker with a month wheel and a year wheel, or a year wheel alone, as its own data source
 * and delegate. Setup fills the month names and the years; the wheel callbacks then translate
 * between row numbers and those lists according to the mode. A user's choice is read from the
 * wheels, passed to the closure and then stored through the setters.
 */
#include "DORavuZuzodad/choice/NFBMonthYearPickerView.hpp"

#include <algorithm>

#include "DORavuZuzodad/choice/DateYearHelpers.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/values/Calendar.hpp"
#include "platform/values/DateFormatter.hpp"
#include "platform/values/Text.hpp"

NFBMonthYearPickerView::NFBMonthYearPickerView(Key, const pf::Rect& frame)
    : pf::UIPickerView(frame), minYear(nfb::relativeYear(-50)), maxYear(nfb::relativeYear(50)) {}

std::shared_ptr<NFBMonthYearPickerView> NFBMonthYearPickerView::make(const pf::Rect& frame) {
    auto picker = std::make_shared<NFBMonthYearPickerView>(Key{}, frame);
    // Must follow make_shared: commonSetup calls shared_from_this(), which works only once a
    // shared pointer owns the picker, so the constructor cannot do this.
    picker->commonSetup();
    return picker;
}

void NFBMonthYearPickerView::commonSetup() {
    pf::precondition(minYear <= maxYear, "the month and year picker's first year is after its last");
    std::vector<int> list;
    // Both end years get a row, hence the plus one: 1974 to 2074 makes 101 rows.
    list.reserve(static_cast<std::size_t>(maxYear - minYear) + 1);
    for (int y = minYear; y <= maxYear; ++y) {
        list.push_back(y);
    }
    years = std::move(list);

    // The locale's month names, first letter of each word upper case and the rest lower case.
    const auto symbols = pf::DateFormatter().monthSymbols();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 12 && i < symbols.size(); ++i) {
        names.push_back(pf::text::titlecased(symbols[i]));
    }
    months = std::move(names);

    auto self = std::static_pointer_cast<NFBMonthYearPickerView>(shared_from_this());
    setDataSource(std::static_pointer_cast<pf::UIPickerViewDataSource>(self));
    setDelegate(std::static_pointer_cast<pf::UIPickerViewDelegate>(self));

    const int currentMonth = pf::Calendar::current().month(pf::Date::now());
    selectRow(currentMonth - 1, 0, false);
}

void NFBMonthYearPickerView::setMonth(int month) {
    m_month = month;
    if (mode == NFBMonthYearMode::yearMonth) {
        // Months count from 1 and rows from 0, so March is row 2 past kMonthRowOffset.
        selectRow(month - 1 + kMonthRowOffset, 0, false);
    }
}

void NFBMonthYearPickerView::setYear(int year) {
    m_year = year;
    if (!years) {
        return;
    }
    // A year without a row (outside minYear to maxYear) leaves the wheel where it is.
    const auto found = std::find(years->begin(), years->end(), year);
    if (found != years->end()) {
        selectRow(found - years->begin(), yearComponent(), true);
    }
}

long NFBMonthYearPickerView::numberOfComponents(pf::UIPickerView&) {
    return mode == NFBMonthYearMode::yearMonth ? 2 : 1;
}

long NFBMonthYearPickerView::numberOfRowsInComponent(pf::UIPickerView&, long component) {
    const long yearRows = years ? static_cast<long>(years->size()) : 0;
    switch (mode) {
        case NFBMonthYearMode::yearMonth:
            return component == 0 ? kMonthRows : component == 1 ? yearRows : 0;
        case NFBMonthYearMode::year:
            return component == 0 ? yearRows : 0;
    }
    return 0;
}

std::optional<std::string> NFBMonthYearPickerView::titleForRow(pf::UIPickerView&, long row, long component) {
    if (row < 0) {
        return std::nullopt;
    }
    if (mode == NFBMonthYearMode::yearMonth && component == 0) {
        if (!months || months->empty()) {
            return std::nullopt;
        }
        // The names repeat down the wheel: with twelve names, row 26 gives 26 % 12 = 2, the third
        // name.
        return (*months)[static_cast<std::size_t>(row) % months->size()];
    }
    if (component == yearComponent() && years && static_cast<std::size_t>(row) < years->size()) {
        return std::to_string((*years)[static_cast<std::size_t>(row)]);
    }
    return std::nullopt;
}

// The row and component passed in are ignored, because a report needs the state of both wheels and
// not just the one that moved.
void NFBMonthYearPickerView::didSelectRow(pf::UIPickerView&, long, long) {
    const auto yearAt = [this](long row) {
        return years && row >= 0 && static_cast<std::size_t>(row) < years->size()
                   ? (*years)[static_cast<std::size_t>(row)]
                   : 0;
    };
    int chosenMonth = 0;
    int chosenYear = 0;
    if (mode == NFBMonthYearMode::yearMonth) {
        // The inverse of the row arithmetic in setMonth: row 26 gives 2 + 1 = 3, March. In year
        // mode the month stays 0.
        chosenMonth = static_cast<int>(selectedRowInComponent(0) % 12) + 1;
        chosenYear = yearAt(selectedRowInComponent(1));
    } else {
        chosenYear = yearAt(selectedRowInComponent(0));
    }
    if (onDateSelected) {
        // Runs before the setters below, so the closure should rely on its arguments and not on
        // the stored month and year.
        onDateSelected(chosenMonth, chosenYear);
    }
    // In yearMonth mode this also moves the month wheel, without animation, to the row of the same
    // month counted from kMonthRowOffset.
    setMonth(chosenMonth);
    setYear(chosenYear);
}
