// Shared bits of the picker-row tests: an editable form screen on the form tests' window, in
// English (United States) and UTC with the wall clock on the virtual clock, and helpers that
// open a row the way the user does and read what its cell shows.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/form/tests/FormTestSupport.hpp"
#include "DORavuZuzodad/rows/NFBPickerViewCell.hpp"
#include "DORavuZuzodad/rows/NKOverlayPicker.hpp"
#include "platform/runtime/Clock.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/runtime/TimeZone.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/ui/core/UIScreen.hpp"

namespace nfbtest {

using EditScreen = Screen<NFBEditableTableViewController>;

class PickerRowTest : public FormTest {
protected:
    PickerRowTest() {
        pf::Clock::useVirtualTime();
        pf::Locale::setCurrent(pf::Locale("en_US"));
        pf::TimeZone::setCurrent(pf::TimeZone::utc());
        pf::UIScreen::main().setBounds({0, 0, 375, 667});
    }

    std::shared_ptr<EditScreen> screen = std::make_shared<EditScreen>(pf::UITableViewStyle::plain);

    // Shows the rows as one section of a form in read mode.
    void showRows(std::vector<std::shared_ptr<NFBRow>> rows) {
        show(screen, {section(std::move(rows))});
        screen->setState(NFBStateMode::readMode());
    }

    template <class Cell>
    std::shared_ptr<Cell> cell(long row) {
        auto found = cellAt<Cell>(*screen, row);
        EXPECT_TRUE(found) << "no cell of the expected class at row " << row;
        return found;
    }

    // The user taps the row (a tap on an editable row toggles its edit mode).
    void tap(long row) { ASSERT_TRUE(pf::test::tapRow(*screen->tableView(), pf::IndexPath::forRow(row, 0))); }

    pf::CGFloat height(long row) {
        return screen->tableView()->rectForRow(pf::IndexPath::forRow(row, 0)).size.height;
    }

    static std::optional<std::string> titleText(NFBCell& cell) { return cell.nkTitleLabel->text(); }
};

}  // namespace nfbtest

namespace nfbtest {

// What the user sees of an overlay picker: the ids under the selection, the fixed labels, and
// a turn of one wheel to the entry of a given id.
struct Wheels {
    std::shared_ptr<NKOverlayPicker> overlay;

    std::shared_ptr<pf::UIPickerView> wheel() const { return overlay->picker.lock(); }

    std::vector<std::string> selectedIds() const {
        std::vector<std::string> ids;
        for (const auto& item : overlay->selectedRows()) {
            ids.push_back(item->id.value_or("<none>"));
        }
        return ids;
    }

    std::vector<std::string> fixedLabels() const {
        std::vector<std::string> labels;
        for (const auto& view : overlay->overlayStackView.lock()->arrangedSubviews()) {
            auto cell = std::dynamic_pointer_cast<NKOverlayCell>(view);
            auto label = cell ? cell->overlayLabel.lock() : nullptr;
            labels.push_back(label ? label->text().value_or("") : "<no label>");
        }
        return labels;
    }

    // Brings wheel `component` to rest on the nearest row showing the entry `id`, as the user
    // does; false when the column has no such entry.
    bool turn(long component, const std::string& id) const {
        const auto& column = (*overlay->columns)[static_cast<std::size_t>(component)];
        auto index = column->indexOf(id);
        if (!index) {
            return false;
        }
        long row = static_cast<long>(*index);
        if (column->infinite) {
            const long count = static_cast<long>(column->rows->size());
            const long current = std::max(0L, wheel()->selectedRowInComponent(component));
            row += current - current % count;
        }
        pf::test::simulateUserSelect(wheel(), row, component);
        return true;
    }
};

}  // namespace nfbtest
