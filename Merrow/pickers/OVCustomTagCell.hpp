// The tag cell of the chat's drawer tag picker: the form builder's capsule tag cell without a
// border, its plus sign and title both in the main colour. Made by the prototype "NFBTagCell" of
// the scene "CustomTagPickerViewController". Pressing it shrinks it to 0.95 in 0.1 s, like the
// base. Main thread.
#pragma once

#include <optional>
#include <string>

#include "DORavuZuzodad/suggest/NFBTagCell.hpp"
#include "platform/ui/lists/UICollectionView.hpp"

class OVCustomTagCell : public NFBTagCell {
public:
    explicit OVCustomTagCell(const pf::Rect& frame = pf::Rect(0, 0, 50, 50)) : NFBTagCell(frame) {}

    // The plus sign and the title in the main colour; the title shown. No border colour.
    void setup(const std::optional<std::string>& title) override;
    // The base's look, then no border.
    void awakeFromNib() override;

    // The prototype that the picker's collection registers under "NFBTagCell": a row of the
    // plus label and the name label, 8 points from the sides and 6 from the top and bottom.
    static pf::UICollectionView::CellFactory prototype();
};
