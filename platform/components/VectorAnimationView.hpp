// A view that shows a vector animation (an animation JSON file played with rlottie) at a
// position of its timeline, or plays it to its end.
//
// `named` finds "<name>.json" in the host's main bundle first, then in the library bundle it
// is given; a name that names no readable animation still gives a view, which shows nothing
// (`hasAnimation` false) and ignores play. The progress is the position on the timeline as a
// fraction from 0 to 1; the frame shown is the animation's frame at that position. Playing
// runs on the main loop's clock from the current progress (from the start when at the end) to
// the end, where it stops with progress 1; setting the progress or `stop` ends playing there.
// Drawn at any moment, the view shows the frame due at the main loop's time then.
//
// `withJSON` reads the animation from its JSON text instead of a file; text that is not an
// animation gives a view without one, like a missing name. With `loopAnimation` on, a play
// that reaches the end starts again from the first frame instead of stopping.
//
// The view draws its current frame (rendered with rlottie) when it is drawn. Frames rendered
// are kept for the view's pixel size, so a looping animation renders each frame once; views
// made from the same JSON text share the parsed animation and its frames.
//
// The view owns its decoded animation; the end of a play holds it weakly. Main thread.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/ui/core/UIView.hpp"

namespace rlottie {
class Animation;
}

namespace pf {

class VectorAnimationView : public UIView {
public:
    static std::shared_ptr<VectorAnimationView> named(std::string_view name,
                                                      const std::shared_ptr<Bundle>& library = nullptr);

    // `name` only labels the view (animationName); nothing is cached.
    static std::shared_ptr<VectorAnimationView> withJSON(std::string_view json, std::string_view name = {});

    explicit VectorAnimationView(const Rect& frame = Rect::zero());
    ~VectorAnimationView() override;

    const std::string& animationName() const { return m_name; }
    bool hasAnimation() const { return m_rendition != nullptr; }
    // Seconds from the first frame to the end; 0 without an animation.
    double duration() const;
    std::size_t totalFrames() const;

    CGFloat animationProgress() const;
    // Clamped to [0, 1]; stops playing.
    void setAnimationProgress(CGFloat progress);
    // The frame shown now.
    std::size_t currentFrame() const;

    void play();
    // Stops where the animation is.
    void stop();
    bool isAnimationPlaying() const { return m_playing; }
    bool loopAnimation() const { return m_loop; }
    void setLoopAnimation(bool loop) { m_loop = loop; }
    // How many plays were started (for tests and hosts that count replays).
    int playCount() const { return m_playCount; }

    // Draws the frame shown now, scaled to fit the bounds, at the context's pixel density.
    void draw(const Rect& rect) override;

private:
    void load(std::string name, const std::filesystem::path& file);
    void finishPlaying();
    void scheduleEnd();
    // A parsed animation and the frames rendered from it, kept per pixel size and density up
    // to a budget of bytes (a looping animation then replays kept frames).
    struct Rendition {
        static constexpr std::size_t kKeptFrameBytes = 4u << 20;
        struct FrameKey {
            std::size_t pixelsWide;
            std::size_t pixelsHigh;
            CGFloat density;
            std::size_t index;
            auto operator<=>(const FrameKey&) const = default;
        };

        std::unique_ptr<rlottie::Animation> animation;
        std::map<FrameKey, UIImage> frames;
        std::size_t frameBytes = 0;

        // An animation with frames and a frame rate.
        bool isPlayable() const;
        // Frame `index` rendered at that pixel size, drawn at `density` pixels a point; valid
        // until the next call.
        const UIImage& frame(std::size_t index, std::size_t pixelsWide, std::size_t pixelsHigh,
                             CGFloat density);
    };

    std::string m_name;
    // Null without a playable animation.
    std::shared_ptr<Rendition> m_rendition;
    // While playing: the progress and the main loop's time at the start of the play.
    CGFloat m_progress = 0;
    double m_playStartTime = 0;
    bool m_playing = false;
    bool m_loop = false;
    int m_playCount = 0;
    Cancellable m_end;
};

}  // namespace pf
