// An image view that plays a vector animation stretched over its bounds: the animation named
// `animationName` in the host application's main bundle (never the framework's bundle).
// Interface files configure it through its four settings; it sets itself up when it comes out
// of one, and then plays at once unless `startAnimationOnLoad` is off.
//
// Each set-up replaces the animation view with a fresh one from createAnimation(), which
// subclasses override (OVLoadingView plays the theme's typing animation). The view owns its
// animation view, also as a subview. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/components/VectorAnimationView.hpp"
#include "platform/ui/controls/UIImageView.hpp"

class OVVectorAnimationView : public pf::UIImageView {
public:
    explicit OVVectorAnimationView(const pf::Rect& frame = pf::Rect::zero()) : pf::UIImageView(frame) {}
    explicit OVVectorAnimationView(std::optional<pf::UIImage> image) : pf::UIImageView(std::move(image)) {}
    OVVectorAnimationView(std::optional<pf::UIImage> image, std::optional<pf::UIImage> highlightedImage)
        : pf::UIImageView(std::move(image), std::move(highlightedImage)) {}

    // An animation view left from an earlier set-up; a set-up removes it from its superview.
    std::shared_ptr<pf::VectorAnimationView> playerView;
    // The animation resource in the host application's main bundle.
    std::optional<std::string> animationName;
    bool looping = true;
    bool startAnimationOnLoad = true;
    // Kept for interface files; touches do nothing with it.
    bool startStopOnTouch = false;
    // The animation view shown now.
    std::shared_ptr<pf::VectorAnimationView> animatedView;

    // Removes the previous animation views, installs a new one from createAnimation() with the
    // loop flag and this view's current content mode, pinned to the four edges, and plays it
    // when `startAnimationOnLoad` is on.
    virtual void setupAnimationView();
    // A new animation view: `animationName` from the main bundle. Without a name it is a
    // programming error ("no animationName").
    virtual std::shared_ptr<pf::VectorAnimationView> createAnimation();
    // Sets up first when nothing is set up, then plays.
    virtual void startAnimation();
    // Stops the animation view in place, when there is one.
    virtual void stopAnimation();

    // Sets the view up as it comes out of an interface file.
    void awakeFromNib() override;
};
