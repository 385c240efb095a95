// Shared bits of the row tests: a form screen that shows a given model, optionally editable,
// and a window fixture on the virtual clock with an empty host bundle.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/form/NFBCell.hpp"
#include "DORavuZuzodad/form/NFBEditableTableViewController.hpp"
#include "DORavuZuzodad/form/NFBStandardTableViewController.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace rowstest {

template <class Base>
struct Screen : Base {
    using Base::Base;
    std::vector<std::shared_ptr<NFBSection>> model;
    std::vector<std::shared_ptr<NFBSection>> buildModel() override { return model; }
};
using FormScreen = Screen<NFBStandardTableViewController>;

// An editable screen whose save and create do nothing.
struct EditableScreen : Screen<NFBEditableTableViewController> {
    using Screen<NFBEditableTableViewController>::Screen;
    void restoreData() override {}
    void saveData(DataCompletion completion) override { completion(std::nullopt); }
    void createData(DataCompletion completion) override { completion(std::nullopt); }
};

class RowsTest : public pf::test::VirtualClockTest {
protected:
    RowsTest() {
        pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host"));
        window = std::make_shared<pf::UIWindow>(pf::Rect{0, 0, 320, 568});
        window->makeKeyAndVisible();
    }

    template <class S>
    void show(const std::shared_ptr<S>& screen, std::vector<std::shared_ptr<NFBSection>> model) {
        screen->model = std::move(model);
        window->setRootViewController(screen);
        screen->updateUI();
        screen->tableView()->layoutIfNeeded();
    }

    template <class Cell = NFBCell>
    static std::shared_ptr<Cell> cellAt(NFBStandardTableViewController& screen, long row, long section = 0) {
        return std::dynamic_pointer_cast<Cell>(
            screen.tableView()->cellForRow(pf::IndexPath::forRow(row, section)));
    }

    static std::shared_ptr<NFBSection> section(std::vector<std::shared_ptr<NFBRow>> rows) {
        return std::make_shared<NFBSection>(std::move(rows));
    }

    std::shared_ptr<pf::UIWindow> window;
};

}  // namespace rowstest
