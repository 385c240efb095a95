// When the demo window draws a frame: the view tree (what its dump shows of every view: class,
// frame, hidden, alpha, text; its background colour; a scroll view's content offset, which
// alone changes while content coasts; and the picture an image view draws, which a load in the
// background or a GIF's next frame changes) changed since the last one, an event came
// in, something animates (a recorded view animation runs, a vector animation plays), or an
// animation has just ended, whose end state the last frame (drawn part-way) does not show yet.
// With `animationStep`, frames that only an animation asks for come at most that often
// (seconds of the main loop's clock).
//
// A frame that only an animation asks for (the tree as before, no event) need not be drawn
// whole: damage() gives the region of the window the animations change, the views that a
// vector animation plays in and those whose alpha or background colour a view animation moves
// (with everything inside them), and the region of the frame drawn before (an animation that
// ended since is drawn at its end). Animations whose drawing the region cannot hold (moving
// geometry, particles, GIFs, text that may spill out of its view) have the frame drawn whole.
//
// The window asks due() when it could draw; main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIColor.hpp"

namespace pf {
class UIView;
}

namespace demo_host {

class DemoHost;

class FrameRule {
public:
    explicit FrameRule(double animationStep = 0) : m_animationStep(animationStep) {}

    // Whether to draw a frame now; a true answer counts as drawn.
    bool due(const DemoHost& host, bool eventCame);
    // Something animated when due() last looked.
    bool animating() const { return m_animating; }
    // For the frame due() last said was due: the region of the window (points) it must redraw,
    // when only animations ask for it; none when it is to be drawn whole.
    const std::optional<pf::Rect>& damage() const { return m_damage; }

    // The region of the window (points) the running animations under `window` change, or
    // none when they cannot be held to one (see above); an empty rectangle when nothing
    // animates. `objects` is scratch space, kept between calls.
    static std::optional<pf::Rect> animatedRegion(const pf::UIView& window,
                                                  std::vector<const void*>& objects);

private:
    bool decide(const DemoHost& host, bool eventCame);

    // What the tree dump says of a view (DemoHost::treeDump), kept without building the text:
    // the view, its class, depth, frame, hidden, alpha, text and accessibility identifier; and
    // its background colour and bounds' origin (a scroll view's content offset); for an image
    // view, the pixels of the picture it draws and their size.
    struct ShownView {
        const pf::UIView* view = nullptr;
        std::size_t type = 0;
        int depth = 0;
        pf::Rect frame;
        bool hidden = false;
        double alpha = 1;
        std::size_t text = 0;
        std::size_t identifier = 0;
        std::optional<pf::UIColor> background;
        pf::Point origin;
        const void* picture = nullptr;
        int pictureWidth = 0;
        int pictureHeight = 0;

        bool operator==(const ShownView&) const = default;
    };
    void recordTree(const pf::UIView& view, int depth);

    double m_animationStep;
    double m_lastFrame = 0;
    // The tree as the frame before showed it, and as it is now (both kept, so that looking
    // allocates nothing once they are large enough).
    std::vector<ShownView> m_shownTree;
    std::vector<ShownView> m_tree;
    bool m_animating = false;
    bool m_first = true;
    std::optional<pf::Rect> m_damage;
    // What the animations changed in the frame drawn last (none: not known).
    std::optional<pf::Rect> m_lastAnimated;
    std::optional<pf::Rect> m_animatedNow;
    // What the animations changed at the looks since the frame drawn last (frames are not
    // drawn at every look): an animation that ran between two frames is redrawn too.
    std::optional<pf::Rect> m_animatedSinceFrame = pf::Rect{};
    std::vector<const void*> m_objects;
};

}  // namespace demo_host
