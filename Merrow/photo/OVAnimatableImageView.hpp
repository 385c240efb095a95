// Shows an image the way an image view of the same content mode would, but by plain view
// geometry: an inner image view that stretches its image to its own bounds gets the bounds
// and centre that the content mode asks for. A change of frame or content mode made inside
// a view animation therefore animates the image smoothly (a cropped thumbnail growing into a
// whole image fitted to the screen). Used by the image viewer's transitions; made in code
// only. Main thread.
#pragma once

#include <memory>
#include <optional>

#include "platform/gfx/UIImage.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/core/UIView.hpp"

class OVAnimatableImageView : public pf::UIView {
public:
    OVAnimatableImageView();

    const std::optional<pf::UIImage>& image() const { return m_image; }
    void setImage(std::optional<pf::UIImage> image);

    // Both keep the base behaviour, then lay the inner view out again.
    void setFrame(const pf::Rect& frame) override;
    void setContentMode(pf::UIViewContentMode mode) override;

    // The inner view that draws the image (tests read its geometry).
    const std::shared_ptr<pf::UIImageView>& innerImageView();

private:
    // A view under construction cannot take subviews yet: the inner view joins at the first
    // set of image, frame or content mode (or the first look at it).
    void attachInnerView();
    void update();

    std::shared_ptr<pf::UIImageView> m_imageView;
    std::optional<pf::UIImage> m_image;
};
