// A view that shows an image, placed by its content mode; it shows `highlightedImage`
// instead while highlighted. Template images take the view's tint when drawn. The intrinsic
// size is the shown image's size in points (none without an image).
//
// The image loading pipeline hands what it loaded to `displayLoadedImage`, which subclasses
// may override (the default shows the image). The view shows the picture it was given or asked
// for last: an image set with setImage ends the load bound to the view, if any, at once, so that
// nothing that load brings later, nor an answer already on its way, is shown in its place.
// Drawing belongs to the renderer. Main thread.
#pragma once

#include <memory>
#include <optional>

#include "platform/gfx/UIImage.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

class UIImageView : public UIView {
public:
    explicit UIImageView(const Rect& frame = Rect::zero());
    // init(image:): the frame takes the image's size.
    explicit UIImageView(std::optional<UIImage> image);
    UIImageView(std::optional<UIImage> image, std::optional<UIImage> highlightedImage);

    const std::optional<UIImage>& image() const { return m_image; }
    // Shows `image` (none clears the view) and ends the load bound to the view.
    virtual void setImage(std::optional<UIImage> image);
    const std::optional<UIImage>& highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(std::optional<UIImage> image);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    // The image on screen: the highlighted image while highlighted (when there is one).
    const std::optional<UIImage>& displayedImage() const;
    // The image the renderer draws: the displayed image, unless a subclass shows another in
    // its place (the frame of a playing GIF).
    virtual std::optional<UIImage> drawnImage() const { return displayedImage(); }

    // The image pipeline's way in: shows what a load produced (its placeholder, its picture or
    // its failure image), keeping the load bound.
    virtual void displayLoadedImage(std::optional<UIImage> image);

    // What the image pipeline keeps with the view for the load into it: released with the view,
    // which ends a load nobody shows any more, and ended by setImage.
    class LoadLease {
    public:
        virtual ~LoadLease() = default;
        // Ends the load now: nothing it brings is shown in the view.
        virtual void end() = 0;
    };
    // Binds the load of `lease` to the view, in place of the one bound before.
    void setLoadLease(std::shared_ptr<LoadLease> lease) { m_loadLease = std::move(lease); }

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override;

private:
    void show(std::optional<UIImage> image);

    std::optional<UIImage> m_image;
    std::optional<UIImage> m_highlightedImage;
    bool m_highlighted = false;
    std::shared_ptr<LoadLease> m_loadLease;
};

}  // namespace pf
