/*
 * Orders content and background views by their index among the owner's subviews, where a lower
 * index lies further back.
 */
#include "platform/ui/lists/ListViewParts.hpp"

namespace pf::listparts {

bool attachContentView(UIView& owner, const std::shared_ptr<UIView>& content,
                       const std::shared_ptr<UIView>& background,
                       const std::shared_ptr<UIView>& selectedBackground) {
    if (content->superview()) {
        return true;
    }
    if (owner.weak_from_this().expired()) {
        return false;
    }
    // Counts the backgrounds already among the subviews: with both present the content goes in at
    // index 2, with neither at index 0. This takes them to be the rearmost subviews.
    std::size_t index = 0;
    for (const auto& sub : owner.subviews()) {
        if ((background && sub == background) || (selectedBackground && sub == selectedBackground)) {
            ++index;
        }
    }
    owner.insertSubview(content, index);
    return true;
}

void replaceBackgroundView(UIView& owner, std::shared_ptr<UIView>& slot, std::shared_ptr<UIView> view,
                           const Rect& frame) {
    if (slot) {
        slot->removeFromSuperview();
    }
    slot = std::move(view);
    if (slot) {
        owner.insertSubview(slot, 0);
        slot->setFrame(frame);
    }
}

}  // namespace pf::listparts
