// A tile of the collection row: an image, a title and a subtitle, filled by the table cell
// that shows the row. No behaviour of its own; it keeps the platform's highlight and
// selection. Outlets are weak (the view tree holds the views), except the image's two size
// constraints: a tile shown for a row without image attribute deactivates them, and they must
// outlive that to size the image again when the reused tile shows a row with one. Main thread.
#pragma once

#include <memory>

#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"
#include "platform/ui/lists/UICollectionViewCell.hpp"

class NFBCollectionViewCell : public pf::UICollectionViewCell {
public:
    using pf::UICollectionViewCell::UICollectionViewCell;

    std::shared_ptr<pf::NSLayoutConstraint> imageWidthConstraint;
    std::shared_ptr<pf::NSLayoutConstraint> imageHeightConstraint;
    std::weak_ptr<pf::UIImageView> imageView;
    std::weak_ptr<pf::UILabel> titleLabel;
    // Nib wiring only.
    std::weak_ptr<pf::NSLayoutConstraint> titleWidthConstraint;
    std::weak_ptr<pf::UILabel> subtitleLabel;
    // Nib wiring only.
    std::weak_ptr<pf::NSLayoutConstraint> subtitleWidthConstraint;
    // The most height the tile's content takes; it follows the tile height.
    std::weak_ptr<pf::NSLayoutConstraint> maxCellHeightConstraint;
};
