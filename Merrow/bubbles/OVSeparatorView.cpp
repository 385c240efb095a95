/*
 * Picks the line's alpha once, from the shared default appearance, after the base class has woken.
 */
#include "Merrow/bubbles/OVSeparatorView.hpp"

#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"

void OVSeparatorView::awakeFromNib() {
    pf::UIView::awakeFromNib();
    const bool dark = NKUIDefaultAppearanceManager::shared()->darkTheme();
    setBackgroundColor(pf::UIColor::black().withAlphaComponent(dark ? 0.8 : 0.15));
}
