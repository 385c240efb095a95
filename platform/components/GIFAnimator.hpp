// The animated GIF player: decodes every frame of a GIF (composed onto the canvas the way a
// browser shows it) and plays them on the main loop's clock in a view.
//
// A view that plays GIFs adopts GIFAnimatable: it owns one GIFAnimator, made with the view
// itself, and shows the frames the animator hands to displayGifFrame. While playing, the
// animator marks the view's layer for display whenever a frame falls due; the view's
// display(layer) calls updateImageIfNeeded, which hands over the frame due (once per frame).
// A loop count of 0 plays for ever; n plays n times and stops on the last frame, then calls
// the completion. reset stops and drops the frames (the view is told to show none).
//
// Decoding refuses a canvas above the pixel limits and stops adding frames once the pixels the
// frames decode, or the canvas-sized frames they make, would pass the pixel limit in all, or
// at the frame limit (ImageDecodeLimits), so outside data cannot exhaust time or memory. Frame delays under
// 0.02 s count as 0.1 s. The animator holds its view weakly. Main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/Result.hpp"
#include "platform/values/Data.hpp"

namespace pf {

class UIView;
class GIFAnimator;

struct GIFFrame {
    UIImage image;
    double duration = 0;
};

// Every frame of `data`, composed in order; fails when the data is not a GIF or is broken.
Result<std::vector<GIFFrame>> decodeGIFFrames(const Data& data, const ImageDecodeLimits& limits = {});

class GIFAnimatable {
public:
    virtual ~GIFAnimatable() = default;
    virtual const std::shared_ptr<GIFAnimator>& animator() = 0;
    // Shows one frame of the GIF in place of the view's own content; none clears it.
    virtual void displayGifFrame(const std::optional<UIImage>& frame) = 0;
};

class GIFAnimator : public std::enable_shared_from_this<GIFAnimator> {
public:
    using Completion = std::function<void()>;

    // `view` must also be a GIFAnimatable.
    explicit GIFAnimator(std::weak_ptr<UIView> view);
    ~GIFAnimator();

    // Decodes the GIF and plays it from its first frame. Data that does not decode leaves
    // the animator reset and returns false.
    bool animate(const Data& gifData, int loopCount, Completion completion = nullptr);
    // Stops playing and drops the frames; the view shows no frame.
    void reset();
    // Hands the frame due to the view when it has not shown it yet.
    void updateImageIfNeeded();

    bool isAnimating() const { return m_animating; }
    std::size_t frameCount() const { return m_frames.size(); }
    std::size_t currentFrameIndex() const { return m_index; }
    std::optional<UIImage> activeFrame() const;

private:
    void scheduleNextFrame();
    void advance();
    void markForDisplay();

    std::weak_ptr<UIView> m_view;
    std::vector<GIFFrame> m_frames;
    std::size_t m_index = 0;
    std::optional<std::size_t> m_shownIndex;
    int m_loopCount = 0;
    int m_loopsDone = 0;
    bool m_animating = false;
    Completion m_completion;
    Cancellable m_nextFrame;
};

}  // namespace pf
