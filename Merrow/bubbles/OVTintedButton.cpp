/*
 * Sets the tint only after the base class has loaded, when an image view exists.
 */
#include "Merrow/bubbles/OVTintedButton.hpp"

#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/ui/controls/UIImageView.hpp"

void OVTintedButton::awakeFromNib() {
    pf::UIButton::awakeFromNib();
    if (auto image = imageView()) {
        image->setTintColor(nk::main());
    }
}
