// A view that lines up its arranged subviews along an axis, with spacing, alignment across
// the axis and a distribution of the length along it. Hidden arranged views take no space.
//
// Sizes come from each arranged view's constant size constraints, intrinsic size, or
// constrained content, in that order, else its current frame. With the fill distribution the
// extra (or missing) length goes to the first arranged view without a natural length along
// the axis, else to the last. The stack's intrinsic size is that of its arranged content.
// The stack owns its arranged views as subviews. Main thread.
#pragma once

#include <vector>

#include "platform/ui/core/UIView.hpp"

namespace pf {

class UIStackView : public UIView {
public:
    explicit UIStackView(const Rect& frame = Rect::zero()) : UIView(frame) {}

    const std::vector<std::shared_ptr<UIView>>& arrangedSubviews() const { return m_arranged; }
    // Appends to the arranged views and adds it as a subview (at the end) when it is not one.
    void addArrangedSubview(const std::shared_ptr<UIView>& view);
    // Inserts at `index`; a view already arranged moves there.
    void insertArrangedSubview(const std::shared_ptr<UIView>& view, std::size_t index);
    // Stops arranging the view; it stays a subview.
    void removeArrangedSubview(const std::shared_ptr<UIView>& view);

    UILayoutConstraintAxis axis() const { return m_axis; }
    void setAxis(UILayoutConstraintAxis axis);
    UIStackViewAlignment alignment() const { return m_alignment; }
    void setAlignment(UIStackViewAlignment alignment);
    UIStackViewDistribution distribution() const { return m_distribution; }
    void setDistribution(UIStackViewDistribution distribution);
    CGFloat spacing() const { return m_spacing; }
    void setSpacing(CGFloat spacing);

    void layoutSubviews() override;
    bool arrangesSubview(const UIView& view) const override;
    Size intrinsicContentSize() const override;
    Size intrinsicContentSizeForWidth(CGFloat width) const override;
    void willRemoveSubview(const std::shared_ptr<UIView>& view) override;

private:
    std::vector<UIView*> visibleArranged() const;
    // Lengths along the axis for a total `length`.
    std::vector<CGFloat> distribute(const std::vector<UIView*>& views, const std::vector<CGFloat>& natural,
                                    const std::vector<bool>& stretchable, CGFloat length) const;
    Size contentSize(std::optional<CGFloat> width) const;
    void changed();

    std::vector<std::shared_ptr<UIView>> m_arranged;
    UILayoutConstraintAxis m_axis = UILayoutConstraintAxis::horizontal;
    UIStackViewAlignment m_alignment = UIStackViewAlignment::fill;
    UIStackViewDistribution m_distribution = UIStackViewDistribution::fill;
    CGFloat m_spacing = 0;
};

}  // namespace pf
