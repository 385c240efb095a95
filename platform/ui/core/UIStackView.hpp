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

#include "platform/runtime/ScratchStack.hpp"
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
    // One visible arranged view while the stack measures or lays out: what it asks for along
    // the axis (its natural length, a vertical stack's at the width it gets; its least length;
    // whether it has no length of its own (stretchable) and whether it may shrink below it
    // because its content wraps (compressible)), the length it is given and its size across.
    // Items live in a scratch frame (reached by index only, see ScratchStack.hpp): measuring
    // an arranged view may measure nested stacks, which open their frames above.
    struct Item {
        UIView* view = nullptr;
        CGFloat length = 0;
        CGFloat minimum = 0;
        bool stretchable = false;
        bool compressible = false;
        CGFloat placed = 0;
        CGFloat cross = 0;
    };
    using Items = ScratchFrame<Item>;
    static std::vector<Item>& scratchItems();

    void visibleArranged(Items& items) const;
    // Fills each item's length, minimum, stretchable and compressible, and places it at its
    // length.
    void alongLengths(Items& items, std::optional<CGFloat> crossLength) const;
    // The width a vertical stack gives an arranged view: the cross length when filling, else
    // the view's natural width, never wider than the cross length.
    CGFloat crossWidth(const UIView& view, std::optional<CGFloat> crossLength) const;
    // Sets each item's placed length for a total `length` (after alongLengths).
    void distribute(Items& items, CGFloat length) const;
    Size contentSize(std::optional<CGFloat> width) const;
    void changed();

    std::vector<std::shared_ptr<UIView>> m_arranged;
    UILayoutConstraintAxis m_axis = UILayoutConstraintAxis::horizontal;
    UIStackViewAlignment m_alignment = UIStackViewAlignment::fill;
    UIStackViewDistribution m_distribution = UIStackViewDistribution::fill;
    CGFloat m_spacing = 0;
};

}  // namespace pf
