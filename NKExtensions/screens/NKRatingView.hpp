// A rating shown as a row of five identical images: the images up to the rating's whole part
// are tinted with `primaryColor`, the next one is covered over the left fraction that the
// rating's fractional part gives by a progress image view in `primaryColor`, and the rest keep
// `secondaryColor` (also the view's own tint). The image is the host's "rating", drawn in its
// image view's tint colour.
//
// Every assignment of `value` rebuilds the row from scratch, so nothing of an earlier value
// survives; `primaryColor` and `ratingImage` take effect at the next assignment. A view made
// in code has an empty row until then; one from an interface file shows five unfilled images
// after awakeFromNib. A rating of none shows five unfilled images; one below 0 or not a number
// counts as 0 and one above 5 as 5. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/UIColor.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/core/UIStackView.hpp"

class NKRatingView : public pf::UIStackView {
public:
    static constexpr int NUMBER_OF_RATING_IMAGES = 5;
    static constexpr const char* kRatingImageName = "rating";
    static constexpr pf::CGFloat kSpacing = 2.0;

    explicit NKRatingView(const pf::Rect& frame = pf::Rect::zero());

    // The image views of the row, left to right.
    std::vector<std::shared_ptr<pf::UIImageView>> ratingImages;

    const std::optional<float>& value() const { return m_value; }
    virtual void setValue(std::optional<float> value);
    // The host's image "rating"; none when the host has no such image.
    std::optional<pf::UIImage> ratingImage;
    pf::UIColor primaryColor;
    const pf::UIColor& secondaryColor() const { return m_secondaryColor; }
    virtual void setSecondaryColor(pf::UIColor color);

    void awakeFromNib() override;

private:
    void initStackView();
    void setupColors(std::optional<float> value);

    std::optional<float> m_value;
    pf::UIColor m_secondaryColor = pf::UIColor::lightGray();
};
