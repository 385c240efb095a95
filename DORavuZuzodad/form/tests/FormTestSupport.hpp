// Shared bits of the form tests: a display row and an editable row with cell nibs of their
// own ("TestCell", "TestEditableCell" in the library's bundle), a form screen that shows a
// given model, and a window fixture on the virtual clock with an empty host bundle (with or
// without those nibs).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBCell.hpp"
#include "DORavuZuzodad/form/NFBEditableCell.hpp"
#include "DORavuZuzodad/form/NFBEditableRow.hpp"
#include "DORavuZuzodad/form/NFBEditableTableViewController.hpp"
#include "DORavuZuzodad/form/NFBNibBuilding.hpp"
#include "DORavuZuzodad/form/NFBStandardTableViewController.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/core/UIStackView.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace nfbtest {

inline constexpr const char* kTestCell = "TestCell";
inline constexpr const char* kTestEditableCell = "TestEditableCell";

struct TestRow : NFBRow {
    using NFBRow::NFBRow;
    std::string nkfIdentifier() const override { return kTestCell; }
};

struct TestEditableRow : NFBEditableRow {
    using NFBEditableRow::NFBEditableRow;
    std::string nkfIdentifier() const override { return kTestEditableCell; }
};

// An editable cell that counts its edit-mode switches.
struct TestEditableCell : NFBEditableCell {
    using NFBEditableCell::NFBEditableCell;
    std::vector<std::pair<bool, bool>> switches;
    void setEditMode(bool editing, bool animated) override {
        switches.emplace_back(editing, animated);
        NFBEditableCell::setEditMode(editing, animated);
    }
};

// The common cell layout: [image, title over subtitle over error] between the two margins.
template <class Cell>
std::shared_ptr<Cell> makeCell() {
    auto cell = pf::UIView::make<Cell>(pf::Rect(0, 0, 320, 44));
    auto row = nfb::makeStack(pf::UILayoutConstraintAxis::horizontal, 8);
    const auto image = nfb::makeSizedImageView(30);
    auto texts = nfb::makeStack(pf::UILayoutConstraintAxis::vertical, 0);
    auto title = pf::UIView::make<pf::UILabel>();
    auto subtitle = pf::UIView::make<pf::UILabel>();
    auto error = pf::UIView::make<pf::UILabel>();
    for (const auto& label : {title, subtitle, error}) {
        texts->addArrangedSubview(label);
    }
    row->addArrangedSubview(image.view);
    row->addArrangedSubview(texts);
    const auto pins = nfb::pinInside(*cell->contentView(), row, pf::EdgeInsets{4, 8, 4, 8});
    cell->nkTitleLabel = title;
    cell->nkSubTitleLabel = subtitle;
    cell->errorLabel = error;
    cell->leftContentConstraint = pins.left;
    cell->rightContentConstraint = pins.right;
    nfb::connectImage(*cell, image);
    return cell;
}

inline std::shared_ptr<TestEditableCell> makeEditableCell() {
    auto cell = makeCell<TestEditableCell>();
    auto stack = pf::UIView::make<pf::UIStackView>();
    auto edit = pf::UIView::make<pf::UIButton>(pf::UIButton::ButtonType::system);
    auto done = pf::UIView::make<pf::UIButton>(pf::UIButton::ButtonType::system);
    stack->addArrangedSubview(edit);
    stack->addArrangedSubview(done);
    cell->contentView()->addSubview(stack);
    cell->editButton = edit;
    cell->doneButton = done;
    cell->editButtonStack = stack;
    return cell;
}

inline void registerTestNibs() {
    nfb::registerLibraryNib(kTestCell, [](const std::shared_ptr<pf::UIResponder>&) {
        return std::vector<std::shared_ptr<pf::UIView>>{makeCell<NFBCell>()};
    });
    nfb::registerLibraryNib(kTestEditableCell, [](const std::shared_ptr<pf::UIResponder>&) {
        return std::vector<std::shared_ptr<pf::UIView>>{makeEditableCell()};
    });
}

// A screen whose form is `model`.
template <class Base>
struct Screen : Base {
    using Base::Base;
    std::vector<std::shared_ptr<NFBSection>> model;
    int builds = 0;
    std::vector<std::shared_ptr<NFBSection>> buildModel() override {
        ++builds;
        return model;
    }
};
using FormScreen = Screen<NFBStandardTableViewController>;

// A key window on the virtual clock with an empty host bundle, showing form screens.
class FormWindowTest : public pf::test::VirtualClockTest {
protected:
    FormWindowTest() {
        pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host"));
        window = std::make_shared<pf::UIWindow>(pf::Rect{0, 0, 320, 568});
        window->makeKeyAndVisible();
    }

    // Shows `screen` as the window's root with `model` loaded.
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

    static std::shared_ptr<NFBSection> section(std::vector<std::shared_ptr<NFBRow>> rows,
                                               std::optional<std::string> title = std::nullopt) {
        auto made = std::make_shared<NFBSection>(std::move(rows));
        made->title = std::move(title);
        return made;
    }

    std::shared_ptr<pf::UIWindow> window;
};

// The window fixture with the test rows' nibs in the library's bundle.
class FormTest : public FormWindowTest {
protected:
    FormTest() { registerTestNibs(); }
};

}  // namespace nfbtest
