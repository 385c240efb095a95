/*
 * Checks how rows supply the nibs of their cells. Making a row registers the nib under the row's
 * identifier in the library's bundle, and a form later builds the cell from it. A nib that the
 * host registered beforehand under the same name must be the one used. Order therefore matters:
 * the first test looks before and after a row is made, and the second registers its nib before
 * making the row.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DORavuZuzodad/form/tests/FormTestSupport.hpp"
#include "DORavuZuzodad/rows/NFBActionButtonCell.hpp"
#include "DORavuZuzodad/rows/NFBActionButtonRow.hpp"
#include "DORavuZuzodad/rows/NFBActionCell.hpp"
#include "DORavuZuzodad/rows/NFBActionRow.hpp"
#include "DORavuZuzodad/rows/NFBEmmbededControllerCell.hpp"
#include "DORavuZuzodad/rows/NFBEmmbededControllerRow.hpp"
#include "DORavuZuzodad/rows/NFBStandardAccessoryCell.hpp"
#include "DORavuZuzodad/rows/NFBStandardAccessoryRow.hpp"
#include "DORavuZuzodad/rows/NFBStepperCell.hpp"
#include "DORavuZuzodad/rows/NFBStepperRow.hpp"
#include "DORavuZuzodad/rows/NFBSwitchCell.hpp"
#include "DORavuZuzodad/rows/NFBSwitchRow.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace nfbtest {
namespace {

class RowNibsTest : public FormTest {};

TEST_F(RowNibsTest, makingARowPutsItsCellNibIntoTheLibrarysBundle) {
    struct Case {
        std::string name;
        std::function<std::shared_ptr<NFBRow>()> make;
        std::function<bool(const std::shared_ptr<pf::UIView>&)> isItsCell;
    };
    // Builds a class check from a typed null pointer. The pointer serves only to carry the type
    // into the inner lambda through decltype and is never dereferenced.
    auto is = [](auto* typed) {
        return [](const std::shared_ptr<pf::UIView>& view) {
            return std::dynamic_pointer_cast<std::remove_pointer_t<decltype(typed)>>(view) != nullptr;
        };
    };
    const Case cases[] = {
        {"NFBSwitchCell", [] { return std::make_shared<NFBSwitchRow>(); }, is((NFBSwitchCell*)nullptr)},
        {"NFBStepperCell", [] { return std::make_shared<NFBStepperRow>(); }, is((NFBStepperCell*)nullptr)},
        {"NFBActionCell", [] { return std::make_shared<NFBActionRow>(); }, is((NFBActionCell*)nullptr)},
        {"NFBActionButtonCell", [] { return std::make_shared<NFBActionButtonRow>(); },
         is((NFBActionButtonCell*)nullptr)},
        {"NFBStandardAccessoryCell", [] { return std::make_shared<NFBStandardAccessoryRow>(); },
         is((NFBStandardAccessoryCell*)nullptr)},
        {"NFBEmmbededControllerCell", [] { return std::make_shared<NFBEmmbededControllerRow>(); },
         is((NFBEmmbededControllerCell*)nullptr)},
    };
    const auto bundle = DORavuZuzodadBundle()->name();
    for (const auto& c : cases) {
        // The nib must be absent first, or the later check would pass without the row having
        // registered anything. Each case relies on no earlier case having made the same kind of
        // row.
        EXPECT_FALSE(pf::ResourceRegistry::shared()->has(pf::kNibKind, bundle, c.name)) << c.name;
        auto row = c.make();
        EXPECT_EQ(row->nkfIdentifier(), c.name);
        EXPECT_TRUE(pf::ResourceRegistry::shared()->has(pf::kNibKind, bundle, c.name)) << c.name;
        // Being registered is not enough: the nib is also built, and must give exactly one top
        // view of the expected cell class.
        const auto views = DORavuZuzodadNib(c.name).instantiate();
        ASSERT_EQ(views.size(), 1u) << c.name;
        EXPECT_TRUE(c.isItsCell(views.front())) << c.name;
    }
}

TEST_F(RowNibsTest, aHostNibOfTheSameNameWins) {
    // Registered before the row exists, so that making the row finds the name taken and has to
    // leave this nib in place.
    pf::UINib::registerNib(kNFBSwitchCellIdentifier, [](const std::shared_ptr<pf::UIResponder>&) {
        auto cell = pf::UIView::make<NFBSwitchCell>();
        auto control = pf::UIView::make<pf::UISwitch>();
        control->accessibilityIdentifier = "hostSwitch";
        cell->contentView()->addSubview(control);
        // The host's nib wires the switch to the cell itself, since a control built by hand has no
        // action until one is added.
        control->addTarget(cell, PF_SELECTOR(NFBSwitchCell, cellSwitchValueChanged),
                           pf::UIControlEvents::valueChanged);
        cell->cellSwitch = control;
        return std::vector<std::shared_ptr<pf::UIView>>{cell};
    });
    auto row = std::make_shared<NFBSwitchRow>(true, "Host", nullptr);
    auto screen = std::make_shared<FormScreen>();
    show(screen, {section({row})});
    auto cell = cellAt<NFBSwitchCell>(*screen, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->cellSwitch->accessibilityIdentifier, "hostSwitch");
    // The row was made with true, so its value must reach the host's switch through the cellSwitch
    // outlet.
    EXPECT_TRUE(cell->cellSwitch->isOn());
    // The outlet was never set, so filling the cell has to work without a title label even though
    // the row has the title "Host".
    EXPECT_EQ(cell->nkTitleLabel, nullptr) << "the host's layout, without title label";
}

}  // namespace
}  // namespace nfbtest
