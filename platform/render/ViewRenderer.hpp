// Draws a view tree the way the screen would show it, into an image, a PNG file or any
// drawing context.
//
// Per view, back to front: the background colour (with the layer's corner radius), the clip
// to the (rounded) bounds when the view clips, the view's mask view and the layer's mask, the
// view's own content (an image view's image by its content mode, nine-sliced when it is
// resizable and tinted when it is a template; a label's or text input's text through pango; a
// button's background image, the same way; the look of
// switches, progress bars, spinners and blur veils; then the view's draw(rect)), the layer's
// sublayers, the subviews in order of their layers' zPosition, and last the layer's border.
// Hidden views and views with alpha near 0 are skipped; a view with alpha below 1 is
// composited as one group. Text is laid out with pango whatever TextMetrics backend is in use.
//
// Everything is drawn as it is at the main loop's time: geometry, alpha and background
// colours that an animation moves are drawn on their way (PresentationSnapshot), an image
// view draws the image it says is drawn now (a GIF's frame due), and an emitter layer draws
// its particles alive then. The same tree at the same time gives the same picture.
//
// The view's draw(rect) runs with its drawing context current (UIGraphicsGetCurrentContext),
// so custom drawing lands in the picture. Stateless; main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/UIImage.hpp"
#include "platform/render/DrawingContext.hpp"
#include "platform/runtime/Result.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

class ViewRenderer {
public:
    // An image of the view's bounds at `scale` pixels per point (0: the screen's scale); none
    // when the bounds are empty or too large for a bitmap.
    static std::optional<UIImage> image(UIView& view, CGFloat scale = 0, bool opaque = false);
    // Draws the view's bounds into pixels the caller keeps between frames (a window's texture),
    // at `scale` pixels per point, the way image() draws them but with no bitmap of its own and
    // no conversion; false when the target cannot be drawn into. A target that holds a part of
    // the frame (the region an animation changed) is drawn as the whole frame shows it there,
    // backdrops included; false too when that cannot be done (a blur whose backdrop outside the
    // part differs from the last whole frame's): the frame is then to be drawn whole.
    static bool render(UIView& view, const PixelTarget& target, CGFloat scale, bool opaque = true);
    // The same, written as a PNG file.
    static Result<void> writePNG(UIView& view, const std::string& path, CGFloat scale = 0);
    // Draws the view and its subtree with the context's user space as the view's bounds
    // coordinates.
    static void render(UIView& view, DrawingContext& context);
    // What the view's own draw(rect) draws over its bounds, recorded (for tests of custom
    // drawing); the subviews are not drawn.
    static std::vector<std::string> recordDraw(UIView& view);
};

}  // namespace pf
