// The header above a titled section of the tag picker (the section that offers to create the
// typed tag): a title label, which the picker fills, and a button that nothing uses. Its
// subviews come from its prototype in the tag picker's storyboard
// (nfb::tagSectionHeaderPrototype, NFBTagResources.hpp); it has no behaviour of its own. The
// outlets are strong and empty until connected. Owned by its collection view; main thread.
#pragma once

#include <memory>

#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/lists/UICollectionReusableView.hpp"

class NFBTagPickerSectionHeaderView : public pf::UICollectionReusableView {
public:
    // init(frame:); init(coder:) is the prototype's use of the same constructor.
    explicit NFBTagPickerSectionHeaderView(const pf::Rect& frame = pf::Rect::zero());

    // --- outlets ---
    std::shared_ptr<pf::UILabel> titleLabel;
    // Part of the header's hierarchy; nothing reads or changes it.
    std::shared_ptr<pf::UIButton> button;
};
