/*
 * Sets up how an image is drawn, taking the main colour at construction, so later changes to it do
 * not reach existing instances.
 */
#include "DORavuZuzodad/values/NFBImageAttribute.hpp"

#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"

NFBImageAttribute::NFBImageAttribute() : tintColor(nk::main()) {}

NFBImageAttribute::NFBImageAttribute(pf::Size size, pf::UIViewContentMode mode,
                                     std::optional<pf::UIColor> tint, pf::UIColor backgroundColor,
                                     pf::CGFloat radius)
    : NFBImageAttribute() {
    imageSize = size;
    imageContentMode = mode;
    // Without a tint, the colour set by the delegated constructor stays.
    if (tint) {
        tintColor = *tint;
    }
    imageBackgroundColor = backgroundColor;
    cornerRadius = radius;
}
