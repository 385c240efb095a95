// The drawer pickers under the pango text metrics, as a host draws them: the gripper centred
// in its strip, the token field of the tag picker as tall as its line, and no choice title,
// tag or placeholder cut.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Merrow/chatinputs/tests/TextFitChecks.hpp"
#include "Merrow/pickers/OVBasicInputPickerController.hpp"
#include "Merrow/pickers/OVCustomTagPickerViewController.hpp"
#include "Merrow/pickers/OVListInputTableViewController.hpp"
#include "Merrow/pickers/tests/DrawerPickerFixture.hpp"
#include "platform/components/TokenInputView.hpp"
#include "platform/render/PangoTextMetrics.hpp"
#include "platform/ui/core/UIScrollView.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"

namespace {

using ov::test::choices;
using ov::test::cutTexts;
using ov::test::liesInside;

// Each test places a picker in the window, lays it out and compares real frames, so the results
// depend on the text measurer installed by the constructor.
class DrawerPickerLayoutTest : public ov::test::DrawerPickerTest {
protected:
    // Runs after the base has built the window and drawer but before the test body creates a
    // picker, so the picker's own texts are measured with pango.
    DrawerPickerLayoutTest() { pf::TextMetrics::install(std::make_shared<pf::PangoTextMetrics>()); }

    // Lays the window out first, because the check reads finished frames. A failure prints the cut
    // texts and the whole view tree.
    void expectNothingCut(const pf::UIView& root) {
        window->layoutIfNeeded();
        const auto faults = cutTexts(root);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults) << "\n"
                                    << pf::ViewTreeDump::dump(root);
    }
    static void expectCentredIn(const pf::UIView& view, const pf::UIView& strip) {
        // Converting into the strip's coordinates makes the comparison hold however deeply the
        // view is nested.
        const pf::Rect frame = view.convert(view.bounds(), &strip);
        EXPECT_NEAR(frame.midX(), strip.bounds().midX(), 0.01);
        EXPECT_NEAR(frame.midY(), strip.bounds().midY(), 0.01);
    }
};

}  // namespace

TEST_F(DrawerPickerLayoutTest, theListPickersChoicesShowWholeWithTheirSendButtonsUnderTheGripper) {
    // One long title among short ones, then six more to make nine rows, so that both wide text and
    // a longer list are tried.
    std::vector<std::string> titles{"Great", "So-so", "Not so well, to be honest with you"};
    for (int i = 0; i < 6; ++i) {
        titles.push_back("Choice number " + std::to_string(i));
    }
    auto input =
        OVBasicInputPickerController::controller(choices(titles), false, OVBasicInputLayoutMode::list(true));
    place(input);
    window->layoutIfNeeded();
    ASSERT_FALSE(input->gripperContainer->isHidden());
    // The picker holds its gripper weakly. The lock has to be checked before the next line
    // dereferences it.
    ASSERT_NE(input->gripper.lock(), nullptr);
    expectCentredIn(*input->gripper.lock(), *input->gripperContainer);
    EXPECT_TRUE(liesInside(*input->view(), *window));
    expectNothingCut(*input->view());

    auto list = std::dynamic_pointer_cast<OVListInputTableViewController>(input->emmbededController);
    ASSERT_NE(list, nullptr);
    auto table = list->tableView();
    // Only visible rows are asked for their cells, since rows out of view need not have one.
    for (const auto& path : table->indexPathsForVisibleRows()) {
        auto cell = table->cellForRow(path);
        ASSERT_NE(cell, nullptr);
        EXPECT_NEAR(cell->frame().width(), table->bounds().width(), 0.01);
    }
}

TEST_F(DrawerPickerLayoutTest, theTagPickersTokenFieldIsAsTallAsItsLineAndShowsItsPlaceholder) {
    auto input = OVCustomTagPickerViewController::controller(
        choices({"Running", "Jumping", "Driving", "Climbing"}), false, "Add sports");
    place(input);
    window->layoutIfNeeded();
    const auto& field = *input->tokenInputView;
    // The field sits in a scroll view that must be at least its height, or the line would be
    // clipped. The 0.01 allows for rounding, so 20 around 20.005 passes.
    EXPECT_GE(input->tokenScrollView->bounds().height() + 0.01, field.bounds().height())
        << pf::ViewTreeDump::dump(*input->view());
    // Without this, a field collapsed to zero height would pass the comparison above.
    EXPECT_GT(field.bounds().height(), 0);
    EXPECT_TRUE(liesInside(field, *input->view())) << pf::ViewTreeDump::dump(*input->view());
    EXPECT_TRUE(liesInside(*input->sendButton, *input->view()));
    expectNothingCut(*input->view());
}
