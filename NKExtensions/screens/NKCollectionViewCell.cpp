/*
 * Binding a row writes to whichever outlets are connected, then may hand over to the appear
 * animation, which the weakly held parent controller decides on.
 */
#include "NKExtensions/screens/NKCollectionViewCell.hpp"

#include "NKExtensions/core/NKRandom.hpp"
#include "platform/runtime/Error.hpp"

void NKCollectionViewCell::setup(const std::shared_ptr<NKRowObject>& row,
                                 const std::shared_ptr<pf::UIViewController>& controller) {
    pf::precondition(row != nullptr, "NKCollectionViewCell::setup needs a row");
    currentAssociatedRow = row;
    setParentController(controller);
    if (m_titleLabel) {
        m_titleLabel->setText(row->title);
    }
    if (m_subTitleLabel) {
        m_subTitleLabel->setText(row->subtitle);
    }
    if (m_imageView) {
        m_imageView->setImage(row->image);
    }
    if (mustNeverAnimate) {
        return;
    }
    // A null or released controller, or one that does not adopt the protocol, gives null here, and
    // the cell shows at once without animation.
    auto parent = std::dynamic_pointer_cast<NKCollectionViewCellProtocol>(parentController());
    if (parent && parent->shouldAnimateCell()) {
        animateCell();
    }
}

void NKCollectionViewCell::animateCell() {
    const double duration = nk::NKRandom::within(kShortestAppearDuration, kLongestAppearDuration);
    // Set outside the block, so the block has only the growth to animate; 0.01 also keeps the
    // transform invertible, which 0 would not.
    setTransform(pf::AffineTransform::scale(kAppearStartScale, kAppearStartScale));
    std::weak_ptr<pf::UIResponder> weak = weak_from_this();
    pf::UIView::animate(duration, [weak] {
        if (auto cell = std::static_pointer_cast<NKCollectionViewCell>(weak.lock())) {
            cell->setTransform(pf::AffineTransform::identity());
        }
    });
}
