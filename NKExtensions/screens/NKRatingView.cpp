/*
 * Draws a rating by rebuilding a stack of tinted image views. `setValue` stores the rating and
 * passes it to `setupColors`, which empties the row, has `initStackView` refill it in the
 * secondary colour, then tints the whole images and lays a partly masked copy over the next one.
 */
#include "NKExtensions/screens/NKRatingView.hpp"

#include <algorithm>
#include <cmath>

#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "NKExtensions/screens/NKProgressImageView.hpp"
#include "NKExtensions/ui/UIStackViewHelpers.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/runtime/Bundle.hpp"

NKRatingView::NKRatingView(const pf::Rect& frame)
    : pf::UIStackView(frame),
      ratingImage(pf::UIImage::named(kRatingImageName, pf::Bundle::main())),
      primaryColor(nk::main()) {}

void NKRatingView::setValue(std::optional<float> value) {
    m_value = value;
    setupColors(value);
}

void NKRatingView::setSecondaryColor(pf::UIColor color) {
    m_secondaryColor = std::move(color);
    // This changes the stack's own tint; images already in the row keep theirs until the next
    // rebuild.
    setTintColor(m_secondaryColor);
}

void NKRatingView::awakeFromNib() {
    pf::UIStackView::awakeFromNib();
    setTintColor(m_secondaryColor);
    initStackView();
}

// Appends five images without removing earlier ones, so the row and `ratingImages` have to be
// empty beforehand.
void NKRatingView::initStackView() {
    setSpacing(kSpacing);
    setAlignment(pf::UIStackViewAlignment::center);
    setDistribution(pf::UIStackViewDistribution::fillEqually);
    setAxis(pf::UILayoutConstraintAxis::horizontal);
    for (int i = 0; i < NUMBER_OF_RATING_IMAGES; ++i) {
        auto imageView = std::make_shared<pf::UIImageView>(ratingImage);
        imageView->setContentMode(pf::UIViewContentMode::scaleAspectFit);
        imageView->setTintColor(m_secondaryColor);
        imageView->addConstraint(imageView->widthAnchor().constraint(imageView->heightAnchor(), 1.0, 0));
        addArrangedSubview(imageView);
        ratingImages.push_back(imageView);
    }
}

void NKRatingView::setupColors(std::optional<float> value) {
    nk::removeAllArrangedSubviews(*this);
    ratingImages.clear();
    initStackView();
    if (!value) {
        return;
    }
    // The drawing needs a finite rating from 0 up; anything else is brought into 0…5.
    const float rating =
        std::isnan(*value) ? 0.0f : std::clamp(*value, 0.0f, static_cast<float>(NUMBER_OF_RATING_IMAGES));
    // The cast drops the fraction: 3.7 gives 3 whole images and 0.7 for the fourth.
    const int whole = static_cast<int>(rating);
    const float fraction = rating - static_cast<float>(whole);
    for (int i = 0; i < std::min(whole, NUMBER_OF_RATING_IMAGES); ++i) {
        ratingImages[static_cast<std::size_t>(i)]->setTintColor(primaryColor);
    }
    // A rating of 5 has no next image, and index 5 would lie past the end. A rating of 4 still
    // gets an overlay, with progress 0.
    if (whole < NUMBER_OF_RATING_IMAGES) {
        const auto& partial = ratingImages[static_cast<std::size_t>(whole)];
        auto overlay = std::make_shared<NKProgressImageView>(partial->image());
        overlay->setProgress(fraction);
        overlay->setContentMode(pf::UIViewContentMode::scaleAspectFit);
        overlay->setTintColor(primaryColor);
        // The overlay becomes a subview of the image it covers, so it leaves the row together with
        // that image.
        nk::addFullScreenView(*partial, overlay, pf::EdgeInsets{});
    }
}
