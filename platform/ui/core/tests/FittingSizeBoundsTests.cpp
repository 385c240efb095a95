/*
 * Checks that a container's own height limits bound the height its content gives it when it is
 * measured with systemLayoutSizeFitting. The content hangs between 4-point margins at top and
 * bottom, so the container wants the content's height plus 8.
 */
#include <gtest/gtest.h>

#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {
namespace {

// A view of a fixed intrinsic size.
class Fixed : public UIView {
public:
    explicit Fixed(Size size) : m_size(size) {}
    Size intrinsicContentSize() const override { return m_size; }

private:
    Size m_size;
};

class FittingSizeBoundsTest : public test::VirtualClockTest {};

TEST_F(FittingSizeBoundsTest, aContainersOwnMinimumAndMaximumBoundTheSizeItsContentGivesIt) {
    struct Case {
        CGFloat contentHeight;
        std::optional<CGFloat> atLeast;
        std::optional<CGFloat> atMost;
        CGFloat fitted;
    };
    // Traced: 20 + 8 is 28, which a minimum of 44 raises to 44; 60 + 8 is 68, which passes that
    // minimum but is cut to 50 by the maximum; 10 + 8 is 18, raised to 44.
    const Case cases[] = {
        {20, std::nullopt, std::nullopt, 28}, {20, 44, std::nullopt, 44}, {60, 44, std::nullopt, 68},
        {60, std::nullopt, 50, 50},           {10, 44, 50, 44},
    };
    for (const auto& c : cases) {
        auto container = UIView::make(Rect{0, 0, 320, 10});
        auto content = UIView::make<Fixed>(Size{100, c.contentHeight});
        // Without this the content's frame would turn into constraints that compete with the ones
        // below.
        content->setTranslatesAutoresizingMaskIntoConstraints(false);
        container->addSubview(content);
        container->addConstraints({content->topAnchor().constraint(container->topAnchor(), 4),
                                   container->bottomAnchor().constraint(content->bottomAnchor(), 4),
                                   content->leadingAnchor().constraint(container->leadingAnchor())});
        if (c.atLeast) {
            container->heightAnchor().constraintGreaterThanOrEqualToConstant(*c.atLeast)->setActive(true);
        }
        if (c.atMost) {
            container->heightAnchor().constraintLessThanOrEqualToConstant(*c.atMost)->setActive(true);
        }
        // The width is held at 320, while the height of 0 is only a weak wish, so the constraints
        // decide it.
        const Size fit = container->systemLayoutSizeFitting({320, 0}, LayoutPriority::required,
                                                            LayoutPriority::fittingSizeLevel);
        EXPECT_EQ(fit.height, c.fitted) << c.contentHeight;
    }
}

}  // namespace
}  // namespace pf
