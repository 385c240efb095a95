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
// Given a loaded GIF image rather than bytes, the animator shows that image until the frames
// arrive and keeps the frames near its pixel size.
//
// The frames decode off the main loop: animate hands the bytes to the decode executor (by
// default a worker shared by the service context's animators; when dispatch queues are manual,
// as in tests and the virtual-time host, a main-loop turn of its own) and the frames start
// playing on the main-loop turn after they arrive. A reset or a newer animate in between drops
// them.
//
// Decoding refuses a canvas above the pixel limits and stops adding frames once the pixels the
// frames decode, or the canvas-sized frames they make, would pass the pixel limit in all, or
// at the frame limit (ImageDecodeLimits), so outside data cannot exhaust time or memory. Frame delays under
// 0.02 s count as 0.1 s. The animator holds its view weakly, and the decoding holds the
// animator weakly. Main thread, but for decodeGIFFrames, which runs on any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/QueueExecutor.hpp"
#include "platform/runtime/Result.hpp"
#include "platform/values/Data.hpp"

namespace pf {

class UIView;
class GIFAnimator;

struct GIFFrame {
    UIImage image;
    double duration = 0;
};

// Every frame of `data`, composed in order; fails when the data is not a GIF or is broken, or
// when `limits.stop` is set before the end.
// With a target, each frame is kept shrunk for it (see ImageDecodeTarget); the canvas they are
// composed on stays full size while decoding. When the limits end the animation before the
// GIF's last frame, `limitReached` (if given) is set to a sentence that says so.
Result<std::vector<GIFFrame>> decodeGIFFrames(const Data& data, const ImageDecodeLimits& limits = {},
                                              const std::optional<ImageDecodeTarget>& target = std::nullopt,
                                              std::string* limitReached = nullptr);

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

    // Decodes the GIF off the main loop, then plays it from its first frame. Data that does
    // not start like a GIF returns false at once; data that fails to decode later leaves the
    // animator reset (no frames, not animating, the completion never runs).
    bool animate(const Data& gifData, int loopCount, Completion completion = nullptr);
    // Plays a loaded GIF image (one with animated data): the image itself is the frame shown
    // until the frames arrive, and the frames are kept near its pixel size (a picture loaded
    // for a small view is not played at the GIF's own size). False, and nothing plays, for an
    // image without GIF data.
    bool animate(const UIImage& loaded, int loopCount, Completion completion = nullptr);
    // Stops playing and drops the frames; the view shows no frame.
    void reset();
    // Hands the frame due to the view when it has not shown it yet.
    void updateImageIfNeeded();

    // Runs the decoding of later animate calls. None: the default described above.
    void setDecodeExecutor(std::shared_ptr<QueueExecutor> executor);

    // True from animate until the frames fail to decode, a counted loop ends, or reset.
    bool isAnimating() const { return m_animating; }
    std::size_t frameCount() const { return m_frames.size(); }
    std::size_t currentFrameIndex() const { return m_index; }
    // The frame due; the loaded image while its frames decode; none when nothing plays.
    std::optional<UIImage> activeFrame() const;

private:
    bool start(const Data& gifData, int loopCount, Completion completion, std::optional<UIImage> firstFrame,
               std::optional<ImageDecodeTarget> target);
    void play(std::vector<GIFFrame> frames);
    void scheduleNextFrame();
    void advance();
    void markForDisplay();

    std::weak_ptr<UIView> m_view;
    std::vector<GIFFrame> m_frames;
    // What shows until the frames arrive (the loaded image animate was given), and whether the
    // view has been handed it.
    std::optional<UIImage> m_firstFrame;
    bool m_firstFrameShown = false;
    std::size_t m_index = 0;
    std::optional<std::size_t> m_shownIndex;
    int m_loopCount = 0;
    int m_loopsDone = 0;
    bool m_animating = false;
    Completion m_completion;
    Cancellable m_nextFrame;
    std::shared_ptr<QueueExecutor> m_decodeExecutor;
    // Moves on at every reset (so at every animate): frames decoded for an earlier one are dropped.
    std::uint64_t m_generation = 0;
    // Set at every reset and when the animator goes: the decoding under way stops at its next line.
    std::shared_ptr<std::atomic<bool>> m_stopDecoding = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace pf
