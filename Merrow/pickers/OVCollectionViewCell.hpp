// A cell of the drawer's collection of choices: a picture (the chat's animated image view), a
// title and a subtitle, laid out by the prototype of the scene "CollectionInputPickerController".
// Pressing it shrinks it to 0.95 in 0.1 s; releasing brings it back. Main thread.
#pragma once

#include <memory>

#include "Merrow/photo/OVAnimatedImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/lists/UICollectionViewCell.hpp"

class OVCollectionViewCell : public pf::UICollectionViewCell {
public:
    OVCollectionViewCell() = default;

    // --- outlets ---
    std::shared_ptr<OVAnimatedImageView> imageView;
    std::shared_ptr<pf::UILabel> titleLabel;
    std::shared_ptr<pf::UILabel> subtitleLabel;

    // After a change of value, scales the cell to 0.95 (highlighted) or 1 over 0.1 s.
    void setHighlighted(bool highlighted) override;
};
