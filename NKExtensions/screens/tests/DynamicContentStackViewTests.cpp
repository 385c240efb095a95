/*
 * Checks a stack view that turns from its designed layout into a column when the preferred text
 * size reaches a threshold, and back again below it. Stacks come from a small nib, since loading
 * from one is what makes the view remember its design and follow size changes. Tests set the
 * global size category, and in places the system version, then compare axis and alignment.
 */
#include <gtest/gtest.h>

#include "NKExtensions/screens/NKDynamicContentStackView.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace {

using pf::ContentSizeCategory;
using pf::UILayoutConstraintAxis;
using pf::UIStackViewAlignment;

class DynamicContentStackViewTest : public pf::test::VirtualClockTest {
protected:
    // A row with centred items, as an interface file designs it.
    static std::shared_ptr<NKDynamicContentStackView> fromNib() {
        // The block builds a new stack on each instantiation, and the values set here are the
        // design the view must return to below the threshold.
        pf::UINib nib("Row", [](const std::shared_ptr<pf::UIResponder>&) {
            auto stack = std::make_shared<NKDynamicContentStackView>();
            stack->setAxis(UILayoutConstraintAxis::horizontal);
            stack->setAlignment(UIStackViewAlignment::center);
            return std::vector<std::shared_ptr<pf::UIView>>{stack};
        });
        return std::dynamic_pointer_cast<NKDynamicContentStackView>(nib.instantiate().front());
    }
    // Checks both properties together, as the view must switch them as a pair. The expected values
    // hold for the default threshold settings, a vertical axis with leading alignment.
    static void expectLayout(const NKDynamicContentStackView& stack, bool large, const std::string& label) {
        EXPECT_EQ(stack.axis(), large ? UILayoutConstraintAxis::vertical : UILayoutConstraintAxis::horizontal)
            << label;
        EXPECT_EQ(stack.alignment(), large ? UIStackViewAlignment::leading : UIStackViewAlignment::center)
            << label;
    }
};

TEST_F(DynamicContentStackViewTest, aDesignedRowBecomesALeadingColumnAtAccessibilitySizesAndBack) {
    // Set before the stack loads, so it is a column from the start. It must still remember the
    // designed row, which the first step below asks for.
    pf::setPreferredContentSizeCategory(ContentSizeCategory::AccessibilityLarge);
    auto stack = fromNib();
    expectLayout(*stack, true, "loaded at an accessibility size");
    struct Step {
        ContentSizeCategory category;
        bool large;
    };
    // The sizes alternate across the default threshold, so each step has to change the layout.
    // ExtraExtraExtraLarge still gives the row, while AccessibilityMedium gives the column.
    for (const Step& s :
         {Step{ContentSizeCategory::Large, false}, Step{ContentSizeCategory::AccessibilityMedium, true},
          Step{ContentSizeCategory::ExtraExtraExtraLarge, false},
          Step{ContentSizeCategory::AccessibilityExtraExtraExtraLarge, true},
          Step{ContentSizeCategory::Large, false}}) {
        pf::setPreferredContentSizeCategory(s.category);
        expectLayout(*stack, s.large, std::to_string(static_cast<int>(s.category)));
    }
}

TEST_F(DynamicContentStackViewTest, theThresholdDecidesFromWhichSizeTheColumnApplies) {
    struct Case {
        int osMajor;
        ContentSizeCategory threshold;
        ContentSizeCategory preferred;
        bool large;
    };
    // The threshold itself counts as large: with ExtraExtraExtraLarge as threshold,
    // ExtraExtraLarge keeps the row and ExtraExtraExtraLarge gives the column. Systems 13 and 10
    // agree on the named sizes and differ just for the unspecified one.
    for (const Case& c :
         {Case{13, ContentSizeCategory::ExtraExtraExtraLarge, ContentSizeCategory::ExtraExtraLarge, false},
          Case{13, ContentSizeCategory::ExtraExtraExtraLarge, ContentSizeCategory::ExtraExtraExtraLarge,
               true},
          Case{13, ContentSizeCategory::ExtraExtraExtraLarge, ContentSizeCategory::AccessibilityMedium, true},
          Case{10, ContentSizeCategory::ExtraExtraExtraLarge, ContentSizeCategory::AccessibilityLarge, true},
          Case{10, ContentSizeCategory::ExtraExtraExtraLarge, ContentSizeCategory::Large, false},
          // The unspecified size is ordered below all on newer systems and
          // unknown on older ones.
          Case{13, ContentSizeCategory::Unspecified, ContentSizeCategory::Unspecified, true},
          Case{10, ContentSizeCategory::Unspecified, ContentSizeCategory::Unspecified, false},
          Case{10, ContentSizeCategory::ExtraSmall, ContentSizeCategory::Unspecified, false}}) {
        // The version is set before the stack is made and the size before the threshold, so each
        // case starts as a row and any column comes from the preferred size set last.
        pf::PlatformInfo::current().osMajor = c.osMajor;
        pf::setPreferredContentSizeCategory(ContentSizeCategory::Large);
        auto stack = fromNib();
        stack->threshold = c.threshold;
        pf::setPreferredContentSizeCategory(c.preferred);
        // Asks for the layout directly, so the result does not hang on whether the size change
        // above was announced to the view.
        stack->changeInPreferredContentSize();
        const std::string label =
            std::to_string(c.osMajor) + " " + std::to_string(static_cast<int>(c.preferred));
        EXPECT_EQ(stack->isLarge(), c.large) << label;
        expectLayout(*stack, c.large, label);
    }
}

TEST_F(DynamicContentStackViewTest, newThresholdSettingsApplyAtTheNextChange) {
    pf::setPreferredContentSizeCategory(ContentSizeCategory::AccessibilityMedium);
    auto stack = fromNib();
    stack->thresholdAxis = UILayoutConstraintAxis::horizontal;
    stack->thresholdAlignment = UIStackViewAlignment::trailing;
    // Storing new threshold settings leaves the current layout alone, so the column is still
    // leading.
    EXPECT_EQ(stack->alignment(), UIStackViewAlignment::leading);
    // Both sizes are above the threshold, so `isLarge` does not change. The view must nevertheless
    // apply its settings again, or the new ones would not take effect.
    pf::setPreferredContentSizeCategory(ContentSizeCategory::AccessibilityLarge);
    EXPECT_EQ(stack->axis(), UILayoutConstraintAxis::horizontal);
    EXPECT_EQ(stack->alignment(), UIStackViewAlignment::trailing);
}

// Following size changes begins when the view is loaded from a nib, so a stack made in code stays
// horizontal at an accessibility size.
TEST_F(DynamicContentStackViewTest, aViewMadeInCodeFollowsNothingAndAGoneViewIsNotCalled) {
    auto code = std::make_shared<NKDynamicContentStackView>();
    code->setAlignment(UIStackViewAlignment::center);
    pf::setPreferredContentSizeCategory(ContentSizeCategory::AccessibilityLarge);
    EXPECT_EQ(code->axis(), UILayoutConstraintAxis::horizontal);
    // Asked below the threshold without a designed layout, it keeps what it has.
    pf::setPreferredContentSizeCategory(ContentSizeCategory::Small);
    code->changeInPreferredContentSize();
    EXPECT_EQ(code->alignment(), UIStackViewAlignment::center);

    auto stack = fromNib();
    std::weak_ptr<NKDynamicContentStackView> weak = stack;
    stack.reset();
    // Registering for size changes must not keep the view alive, otherwise the next two changes
    // would still reach it.
    EXPECT_TRUE(weak.expired());
    pf::setPreferredContentSizeCategory(ContentSizeCategory::AccessibilityExtraLarge);  // reaches nothing
    pf::setPreferredContentSizeCategory(ContentSizeCategory::Large);
}

}  // namespace
