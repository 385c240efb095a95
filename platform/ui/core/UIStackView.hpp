// A view that lines up its arranged subviews along an axis, with spacing, alignment across
// the axis and a distribution of the length along it. Hidden arranged views take no space.
//
// Sizes come from each arranged view's constant size constraints, intrinsic size, or
// constrained content, in that order; else a view laid out by constraints takes its least
// size (its own at-least constraints) and a view placed by its frame its current frame. With
// the fill distribution the extra length goes to the first arranged view without a natural
// length along the axis, else to the last; missing length is taken from that view down to
// its least length, then from the views whose length comes from their content (text that
// wraps), the longest first, then from the last. The stack's intrinsic size is that of its
// arranged content.
// The stack owns its arranged views as subviews. Main thread.
#pragma once

#include <optional>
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
    // What the arranged views ask for along the axis: their natural lengths (a vertical
    // stack's at the width each gets), their least lengths, which have none of their own
    // (stretchable) and which may shrink below it because their content wraps (compressible).
    struct AlongLengths {
        std::vector<CGFloat> lengths;
        std::vector<CGFloat> minimums;
        std::vector<bool> stretchable;
        std::vector<bool> compressible;
    };

    std::vector<UIView*> visibleArranged() const;
    AlongLengths alongLengths(const std::vector<UIView*>& views, std::optional<CGFloat> crossLength) const;
    // The width a vertical stack gives an arranged view: the cross length when filling, else
    // the view's natural width, never wider than the cross length.
    CGFloat crossWidth(const UIView& view, std::optional<CGFloat> crossLength) const;
    // Lengths along the axis for a total `length`.
    std::vector<CGFloat> distribute(const AlongLengths& along, CGFloat length) const;
    Size contentSize(std::optional<CGFloat> width) const;
    void changed();

    std::vector<std::shared_ptr<UIView>> m_arranged;
    UILayoutConstraintAxis m_axis = UILayoutConstraintAxis::horizontal;
    UIStackViewAlignment m_alignment = UIStackViewAlignment::fill;
    UIStackViewDistribution m_distribution = UIStackViewDistribution::fill;
    CGFloat m_spacing = 0;
};

}  // namespace pf
