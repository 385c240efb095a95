// A wheel picker for a month of a year, or for a year alone; its own data source and delegate.
//
// In `yearMonth` mode the first wheel shows the month names (1000 rows repeating the twelve
// names of the current locale, capitalised) and the second the years; in `year` mode the year
// wheel stands alone. The years run from fifty years before the year of the picker's making to
// fifty years after it; they and the month names are built once, by commonSetup(), so changing
// `minYear`, `maxYear` or `mode` later changes no wheel until the owner reloads the components
// (and the year list never changes).
//
// A new picker shows the current month (rows 0 to 11) and the first year; `month` and `year`
// read 0 until assigned or chosen. Each choice of the user calls `onDateSelected` with the
// month (1 to 12, or 0 in year-only mode) and the year, then assigns them to `month` and
// `year`: inside the closure they still hold the previous choice. Assigning `month` puts the
// month wheel on row month − 1 + 120 without animation (so after every choice it stands ten
// turns into its repeats); assigning `year` puts the year wheel on that year's row, animated;
// a year outside the list is kept but moves no wheel.
//
// Made with make() (in code or by an interface file): being its own data source and delegate
// needs the picker's shared owner. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/choice/NFBMonthYearMode.hpp"
#include "platform/ui/controls/UIPickerView.hpp"
#include "platform/ui/controls/UIPickerViewDataSource.hpp"
#include "platform/ui/controls/UIPickerViewDelegate.hpp"

class NFBMonthYearPickerView : public pf::UIPickerView,
                               public pf::UIPickerViewDataSource,
                               public pf::UIPickerViewDelegate {
protected:
    struct Key {
        explicit Key() = default;
    };

public:
    using DateSelected = std::function<void(int month, int year)>;

    // The month wheel's row count and the turns of twelve its selection stands after.
    static constexpr long kMonthRows = 1000;
    static constexpr long kMonthRowOffset = 120;

    // Use make(); the key keeps the half-made picker out of other hands.
    NFBMonthYearPickerView(Key, const pf::Rect& frame);
    // init(frame:) and init(coder:): the picker, then commonSetup().
    static std::shared_ptr<NFBMonthYearPickerView> make(const pf::Rect& frame = pf::Rect::zero());

    // Which wheels the picker shows; read live by the data source (see above).
    NFBMonthYearMode mode = NFBMonthYearMode::yearMonth;
    // The twelve month names and the years of the wheels; filled by commonSetup().
    std::optional<std::vector<std::string>> months;
    std::optional<std::vector<int>> years;
    // First and last year of the year wheel, computed when the picker is made.
    int minYear;
    int maxYear;
    // Called after every choice of the user, with (month, year).
    DateSelected onDateSelected;

    int month() const { return m_month; }
    virtual void setMonth(int month);
    int year() const { return m_year; }
    virtual void setYear(int year);

    // Builds the year list (minYear to maxYear, which must not be reversed) and the month
    // names, makes the picker its own data source and delegate, and shows the current month.
    virtual void commonSetup();

    // The picker's own questions, beside the data source's answers of the same names.
    using pf::UIPickerView::numberOfComponents;
    using pf::UIPickerView::numberOfRowsInComponent;

    // --- data source and delegate ---
    long numberOfComponents(pf::UIPickerView& picker) override;
    long numberOfRowsInComponent(pf::UIPickerView& picker, long component) override;
    std::optional<std::string> titleForRow(pf::UIPickerView& picker, long row, long component) override;
    void didSelectRow(pf::UIPickerView& picker, long row, long component) override;

private:
    // The year wheel's component in the current mode.
    long yearComponent() const { return mode == NFBMonthYearMode::yearMonth ? 1 : 0; }

    int m_month = 0;
    int m_year = 0;
};
