// The collection-view cell of one tag in the tag picker: a leading plus label and the tag's
// title inside a box with a one-point border in the main colour and corners of 2 points. While
// the finger is on it, the cell shrinks to 95 % over 0.1 s, and grows back when it is lifted.
//
// The cell's subviews come from its prototype in the tag picker's storyboard
// (nfb::tagCellPrototype, NFBTagResources.hpp); the cell builds none of its own and works
// without them too (border, background and radius still apply). The outlets are strong and
// stay empty until the prototype connects them. Subclasses may replace `setup` entirely.
// Owned by its collection view; main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/lists/UICollectionViewCell.hpp"

class NFBTagCell : public pf::UICollectionViewCell {
public:
    // init(frame:); init(coder:) is the prototype's use of the same constructor.
    explicit NFBTagCell(const pf::Rect& frame = pf::Rect(0, 0, 50, 50));

    // --- outlets ---
    std::shared_ptr<pf::UILabel> plusLabel;
    std::shared_ptr<pf::UILabel> nameLabel;
    // Part of the cell's hierarchy; nothing reads or changes it.
    std::shared_ptr<pf::UIView> highlightView;

    // Called for every cell the picker hands out, before it is laid out: the border and the
    // plus label take the main colour, the name label dark grey and the title (none clears it).
    // Missing outlets are skipped.
    virtual void setup(const std::optional<std::string>& title);

    void awakeFromNib() override;
    void layoutSubviews() override;
    // The stored state changes, then the cell scales when it differs from the previous one.
    void setHighlighted(bool highlighted) override;

private:
    void highlightDidChange(bool previous);
};
