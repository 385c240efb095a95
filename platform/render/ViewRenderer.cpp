/*
 * Draws a view and everything under it into a context, and delivers the result as an image, a
 * filled pixel target, a PNG file or a list of recorded operations. renderView walks the views
 * recursively: it takes the animated values from one snapshot, moves into the view's coordinates
 * and gives drawLayerBody callbacks for the mask view, the view's own content and its subviews.
 * Plain sublayers go through renderSublayer into the same body. The context is also pushed on the
 * UIGraphics stack, where a view's custom drawing finds it. Saved graphics states keep the clips
 * and transforms of one view from reaching its siblings.
 */
#include "platform/render/ViewRenderer.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/render/PangoTextLayout.hpp"
#include "platform/render/RecordingBackend.hpp"
#include "platform/render/StretchedImage.hpp"
#include "platform/render/TextLayoutCache.hpp"
#include "platform/render/TextSpecs.hpp"
#include "platform/render/UIGraphics.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/ui/controls/UIActivityIndicatorView.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UIDatePicker.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/controls/UIPickerView.hpp"
#include "platform/ui/controls/UIProgressView.hpp"
#include "platform/ui/controls/UIStepper.hpp"
#include "platform/ui/controls/UISwitch.hpp"
#include "platform/ui/controls/UIVisualEffectView.hpp"
#include "platform/ui/core/CAEmitterLayer.hpp"
#include "platform/ui/core/CAShapeLayer.hpp"
#include "platform/ui/core/PresentationSnapshot.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UITextView.hpp"

namespace pf {

namespace {

// Views and layers fainter than this are skipped with everything under them; an opacity of exactly
// 0.01 is still drawn.
constexpr CGFloat kMinimumAlpha = 0.01;
constexpr const char* kRenderErrorDomain = "pf.render";

// The platform's colours for the parts of controls that have no colour of their own.
const UIColor kPlaceholderGray = UIColor::withWhite(0.7);
const UIColor kFieldBorderGray = UIColor::withWhite(0.8);
const UIColor kSwitchOnGreen{0.2, 0.78, 0.35, 1};
const UIColor kTrackGray = UIColor::withWhite(0.9);

// A rectangle with corners rounded by `radius` (cut to half the shorter side), as four
// lines and four quarter-circle curves. The path is one kept per thread and written over by
// the next call: every view of every frame draws its background with one, and the kept path
// keeps its storage. Copy it to keep it.
const UIBezierPath& roundedRect(const Rect& rect, CGFloat radius) {
    static const UIBezierPath kEmptyPath;
    thread_local UIBezierPath path;
    // Copying an empty path over it empties it and keeps its segments' storage.
    path = kEmptyPath;
    const Rect r = rect.standardized();
    // A 44 by 20 rectangle asked for a radius of 15 gets 10. Negative and non-finite radii give
    // square corners. Standardizing the rectangle first keeps the upper limit from being negative,
    // which std::clamp requires.
    const CGFloat rad =
        std::isfinite(radius) ? std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2) : 0;
    const CGFloat x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    if (rad <= 0) {
        path.moveTo({x0, y0});
        path.addLineTo({x1, y0});
        path.addLineTo({x1, y1});
        path.addLineTo({x0, y1});
        path.close();
        return path;
    }
    const CGFloat k = 0.5522847498 * rad;  // control distance of a cubic quarter circle
    // Starts after the top left corner and goes round by way of the top right. With a radius of
    // 10, k is about 5.52, so the first control point of the top right corner lies about 4.48
    // before x1.
    path.moveTo({x0 + rad, y0});
    path.addLineTo({x1 - rad, y0});
    path.addCurveTo({x1, y0 + rad}, {x1 - rad + k, y0}, {x1, y0 + rad - k});
    path.addLineTo({x1, y1 - rad});
    path.addCurveTo({x1 - rad, y1}, {x1, y1 - rad + k}, {x1 - rad + k, y1});
    path.addLineTo({x0 + rad, y1});
    path.addCurveTo({x0, y1 - rad}, {x0 + rad - k, y1}, {x0, y1 - rad + k});
    path.addLineTo({x0, y0 + rad});
    path.addCurveTo({x0 + rad, y0}, {x0, y0 + rad - k}, {x0 + rad - k, y0});
    path.close();
    return path;
}

// Where an image of `size` lands in `bounds` under a content mode.
Rect viewRendererPlaceImage(UIViewContentMode mode, const Rect& bounds, Size size) {
    const CGFloat bw = bounds.size.width, bh = bounds.size.height;
    const CGFloat x = bounds.origin.x, y = bounds.origin.y;
    switch (mode) {
        case UIViewContentMode::scaleToFill:
        case UIViewContentMode::redraw:
            return bounds;
        case UIViewContentMode::scaleAspectFit:
        case UIViewContentMode::scaleAspectFill: {
            // An image without an area has no aspect ratio, and the divisions below would be by
            // zero.
            if (size.width <= 0 || size.height <= 0) {
                return bounds;
            }
            const CGFloat sx = bw / size.width, sy = bh / size.height;
            // Fit takes the smaller factor and fill the larger. A 100 by 50 image in 200 by 200
            // bounds has the factors 2 and 4: fit gives 200 by 100, placed 50 down, and fill gives
            // 400 by 200, starting 100 left of the bounds.
            const CGFloat s = mode == UIViewContentMode::scaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            const CGFloat w = size.width * s, h = size.height * s;
            return {x + (bw - w) / 2, y + (bh - h) / 2, w, h};
        }
        // From here on the image keeps its own size, so it may reach past the bounds; nothing in
        // this function cuts it.
        case UIViewContentMode::center:
            return {x + (bw - size.width) / 2, y + (bh - size.height) / 2, size.width, size.height};
        case UIViewContentMode::top:
            return {x + (bw - size.width) / 2, y, size.width, size.height};
        case UIViewContentMode::bottom:
            return {x + (bw - size.width) / 2, y + bh - size.height, size.width, size.height};
        case UIViewContentMode::left:
            return {x, y + (bh - size.height) / 2, size.width, size.height};
        case UIViewContentMode::right:
            return {x + bw - size.width, y + (bh - size.height) / 2, size.width, size.height};
        case UIViewContentMode::topLeft:
            return {x, y, size.width, size.height};
        case UIViewContentMode::topRight:
            return {x + bw - size.width, y, size.width, size.height};
        case UIViewContentMode::bottomLeft:
            return {x, y + bh - size.height, size.width, size.height};
        case UIViewContentMode::bottomRight:
            return {x + bw - size.width, y + bh - size.height, size.width, size.height};
    }
    return bounds;
}

void drawImage(DrawingContext& ctx, const UIImage& image, const Rect& rect, const UIColor& tint) {
    // Stretching comes first, and its result goes through this function again so that it still
    // meets the template check below. For the recursion to end, the stretched image must either
    // have no cap insets or be exactly as large as its rectangle. When stretching gives no image,
    // the original is drawn scaled into the rectangle.
    if (image.capInsets() && rect.size != image.size()) {
        // A resizable image keeps its corners at any size.
        if (render::stretchedImageFits(rect.size, ctx.scale())) {
            if (auto stretched = render::stretchedImage(image, rect.size, ctx.scale())) {
                drawImage(ctx, *stretched, rect, tint);
                return;
            }
        } else if (const auto clip = ctx.clipBoundingBox()) {
            // Too large for one bitmap (a bubble around a very long text): only the part
            // that can show is stretched, with the pixels the whole picture has there.
            const Rect box = rect.standardized();
            const CGFloat x0 = std::max(box.minX(), clip->minX());
            const CGFloat y0 = std::max(box.minY(), clip->minY());
            const CGFloat x1 = std::min(box.maxX(), clip->maxX());
            const CGFloat y1 = std::min(box.maxY(), clip->maxY());
            // The clip and the image do not overlap, so nothing would show.
            if (x1 <= x0 || y1 <= y0) {
                return;
            }
            // Relative to the image's own corner, not to the context. For a box from y 100 to 5100
            // and a clip from 600 to 1400, the part starts at 500 and is 800 high. The placement
            // that comes back is relative to the same corner, so it is moved by the box's origin
            // before drawing.
            const Rect shown{x0 - box.minX(), y0 - box.minY(), x1 - x0, y1 - y0};
            if (auto part = render::stretchedImagePart(image, box.size, ctx.scale(), shown)) {
                drawImage(ctx, part->image, part->placed.offsetBy(box.minX(), box.minY()), tint);
                return;
            }
        }
    }
    if (image.renderingMode() == UIImageRenderingMode::alwaysTemplate) {
        // A template image is a shape painted in the tint.
        ctx.saveGState();
        // The image's shape limits the fill to come, so the clip must be set before it; restoring
        // the state removes the clip and the tint again.
        ctx.clipToImage(rect, image);
        ctx.setFillColor(tint);
        ctx.fill(rect);
        ctx.restoreGState();
        return;
    }
    ctx.drawImage(image, rect);
}

// The spec of the text being drawn, kept per thread and written over for each text, so that
// drawing copies no text into fresh storage.
TextLayoutSpec& drawnTextSpec() {
    thread_local TextLayoutSpec spec;
    return spec;
}

// Lays out `spec` in `box` (its width wraps the text) and draws it centred vertically, or at
// the top when `top` is set. The layout measured here is the one the context draws (both come
// from the text layout cache), so a text is laid out once, not once to measure and once to
// draw, and not again in later frames.
void drawTextIn(DrawingContext& ctx, TextLayoutSpec& spec, const Rect& box, bool top) {
    if (spec.text.empty() || box.size.width <= 0) {
        return;
    }
    // The width is part of what the cache finds a layout by, so it must be set before the lookup
    // and stay unchanged until drawText.
    spec.width = box.size.width;
    const Size size = render::TextLayoutCache::layout(spec)->size();
    // Text 20 high in a box 44 high starts 12 down. Text 60 high starts 8 above the box and runs
    // over equally at both ends.
    const CGFloat y = top ? box.origin.y : box.origin.y + (box.size.height - size.height) / 2;
    ctx.drawText(spec, {box.origin.x, y});
}

void drawLabel(DrawingContext& ctx, const UILabel& label) {
    const auto& text = label.attributedText();
    if (!text || text->length() == 0) {
        return;
    }
    TextLayoutSpec& spec = drawnTextSpec();
    render::fillLayoutSpec(spec, *text, label.font(), label.textColor());
    // Alignment and line limit are set after the fill, which puts both back to their defaults.
    spec.alignment = render::layoutAlignment(label.textAlignment());
    spec.maxLines = label.numberOfLines();
    drawTextIn(ctx, spec, label.bounds(), false);
}

// A caret in the control's tint, where the control says it stands.
void drawCaret(DrawingContext& ctx, const UIView& view, const std::optional<Rect>& caret) {
    if (!caret) {
        return;
    }
    ctx.setFillColor(view.tintColor());
    ctx.fill(*caret);
}

void drawTextField(DrawingContext& ctx, const UITextField& field) {
    const Rect bounds = field.bounds();
    switch (field.borderStyle()) {
        case UITextBorderStyle::roundedRect: {
            // A field with a background colour has already had it painted by drawLayerBody, and
            // white here would cover it.
            if (!field.backgroundColor()) {
                ctx.setFillColor(UIColor::white());
                ctx.fillPath(roundedRect(bounds, 5));
            }
            ctx.setStrokeColor(kFieldBorderGray);
            ctx.setLineWidth(1);
            // A line is centred on its path, so a path half a point inside the bounds keeps the
            // whole one-point border within them.
            ctx.strokePath(roundedRect(bounds.insetBy({0.5, 0.5, 0.5, 0.5}), 5));
            break;
        }
        case UITextBorderStyle::line:
        case UITextBorderStyle::bezel:
            ctx.setStrokeColor(field.borderStyle() == UITextBorderStyle::line ? UIColor::black()
                                                                              : UIColor::gray());
            ctx.setLineWidth(1);
            ctx.strokePath(roundedRect(bounds.insetBy({0.5, 0.5, 0.5, 0.5}), 0));
            break;
        case UITextBorderStyle::none:
            break;
    }
    const Rect box = field.textRect();
    TextLayoutSpec& spec = drawnTextSpec();
    if (field.hasText()) {
        render::fillLayoutSpec(spec, AttributedString::fromUtf16(field.shownText()), field.font(),
                               field.textColor().value_or(UIColor::black()));
        // Text that fits is drawn without a wrapping width, at the origin the field reports.
        // Truncated text goes on to the shared code below, which wraps it to the box and limits it
        // to one line, cut with an ellipsis.
        if (!field.textTruncated()) {
            // On one unbroken line where the field says its text stands, as its caret and taps
            // take it.
            ctx.saveGState();
            ctx.clip(box);
            ctx.drawText(spec, field.textOrigin());
            // The clip to the text box ends before the caret is drawn, so a caret at the very edge
            // of the text is not cut.
            ctx.restoreGState();
            drawCaret(ctx, field, field.caretRect());
            return;
        }
    } else if (field.attributedPlaceholder()) {
        // The gray is only the default here: placeholder runs with a colour of their own keep it.
        render::fillLayoutSpec(spec, *field.attributedPlaceholder(), field.font(), kPlaceholderGray);
    } else if (field.placeholder()) {
        render::fillLayoutSpec(spec, AttributedString(*field.placeholder()), field.font(), kPlaceholderGray);
    } else {
        // The spec still holds the last text drawn on this thread, perhaps from another view.
        // Without this, an empty field would show that text.
        spec.text.clear();
    }
    if (!spec.text.empty()) {
        spec.alignment = render::layoutAlignment(field.textAlignment());
        spec.maxLines = 1;
        drawTextIn(ctx, spec, box, false);
    }
    drawCaret(ctx, field, field.caretRect());
}

void drawTextView(DrawingContext& ctx, const UITextView& view) {
    if (view.attributedText().length() == 0) {
        // There is nothing to lay out, but an empty view being edited still needs its caret.
        drawCaret(ctx, view, view.caretRect());
        return;
    }
    // In the view's text container, as its caret and taps take it.
    const Rect box = view.textContainerRect();
    TextLayoutSpec& spec = drawnTextSpec();
    render::fillLayoutSpec(spec, view.attributedText(), view.font(),
                           view.textColor().value_or(UIColor::black()));
    spec.alignment = render::layoutAlignment(view.textAlignment());
    // Text starts at the top of the container, where drawLabel would centre it.
    drawTextIn(ctx, spec, box, true);
    drawCaret(ctx, view, view.caretRect());
}

// A date picker's selection band: a light band across the middle, behind the wheels' rows
// (its picker view draws the rows).
void drawDatePicker(DrawingContext& ctx, const UIDatePicker& picker) {
    const Rect bounds = picker.bounds();
    const CGFloat rowHeight = UIPickerView::kDefaultRowHeight;
    // The band leaves 8 points free on each side, so at a width of 16 or less nothing would remain
    // of it.
    if (bounds.size.width <= 16) {
        return;
    }
    ctx.setFillColor(kTrackGray);
    ctx.fillPath(roundedRect(Rect{8, bounds.midY() - rowHeight / 2, bounds.size.width - 16, rowHeight}, 8));
}

void drawSwitch(DrawingContext& ctx, const UISwitch& control) {
    // The switch is drawn at its fixed size from the origin, whatever the view's bounds are.
    const Rect track{0, 0, UISwitch::kSize.width, UISwitch::kSize.height};
    const CGFloat radius = track.size.height / 2;
    if (control.isOn()) {
        ctx.setFillColor(control.onTintColor().value_or(kSwitchOnGreen));
        ctx.fillPath(roundedRect(track, radius));
    } else {
        ctx.setFillColor(UIColor::white());
        ctx.fillPath(roundedRect(track, radius));
        ctx.setStrokeColor(kTrackGray);
        ctx.setLineWidth(1.5);
        // Half of the 1.5 line lies on each side of the path. Insetting the path by 0.75 and
        // taking the same from the radius puts the outline's outer edge exactly on the edge of the
        // filled track.
        ctx.strokePath(roundedRect(track.insetBy({0.75, 0.75, 0.75, 0.75}), radius - 0.75));
    }
    // The thumb keeps 2 points of track around it. A track of 51 by 31, for example, would give a
    // thumb of 27, standing at x 2 when off and at 51 - 27 - 2 = 22 when on.
    const CGFloat thumb = track.size.height - 4;
    const CGFloat x = control.isOn() ? track.size.width - thumb - 2 : 2;
    ctx.setFillColor(control.thumbTintColor().value_or(UIColor::white()));
    ctx.fillEllipse({x, 2, thumb, thumb});
}

void drawStepper(DrawingContext& ctx, const UIStepper& stepper) {
    const UIColor tint = stepper.tintColor();
    const Rect box{0.5, 0.5, UIStepper::kSize.width - 1, UIStepper::kSize.height - 1};
    ctx.setStrokeColor(tint);
    ctx.setLineWidth(1);
    ctx.strokePath(roundedRect(box, 4));
    const CGFloat mid = UIStepper::kSize.width / 2;
    const CGFloat cy = UIStepper::kSize.height / 2;
    // The divider and both signs form one path, as they share the tint and line width set for the
    // frame. The signs are centred in the two halves: for a width of 94 the middle is 47, the
    // minus is centred at 23.5 and the plus at 70.5.
    UIBezierPath marks;
    marks.moveTo({mid, 0});
    marks.addLineTo({mid, UIStepper::kSize.height});
    marks.moveTo({mid / 2 - 6, cy});  // minus
    marks.addLineTo({mid / 2 + 6, cy});
    marks.moveTo({mid * 1.5 - 6, cy});  // plus
    marks.addLineTo({mid * 1.5 + 6, cy});
    marks.moveTo({mid * 1.5, cy - 6});
    marks.addLineTo({mid * 1.5, cy + 6});
    ctx.strokePath(marks);
}

void drawProgress(DrawingContext& ctx, const UIProgressView& progress) {
    const Rect bounds = progress.bounds();
    ctx.setFillColor(progress.trackTintColor().value_or(kTrackGray));
    ctx.fill(bounds);
    ctx.setFillColor(progress.progressTintColor().value_or(progress.tintColor()));
    // Painted over the full track, from the left: a progress of 0.25 on a bar 200 wide fills 50.
    ctx.fill({bounds.origin.x, bounds.origin.y, bounds.size.width * progress.progress(), bounds.size.height});
}

void drawSpinner(DrawingContext& ctx, const UIActivityIndicatorView& spinner) {
    const Rect bounds = spinner.bounds();
    const CGFloat side = std::min(bounds.size.width, bounds.size.height);
    if (side <= 4) {
        return;
    }
    // Eight spokes around the centre.
    const Point c = bounds.mid();
    UIBezierPath spokes;
    for (int i = 0; i < 8; ++i) {
        const double angle = i * M_PI / 4;
        // Each spoke runs from a quarter of the side to 0.45 of it. For a side of 20 that is from
        // 5 to 9 points from the centre, drawn 2 points wide.
        spokes.moveTo({c.x + std::cos(angle) * side * 0.25, c.y + std::sin(angle) * side * 0.25});
        spokes.addLineTo({c.x + std::cos(angle) * side * 0.45, c.y + std::sin(angle) * side * 0.45});
    }
    ctx.setStrokeColor(spinner.color());
    ctx.setLineWidth(side / 10);
    ctx.strokePath(spokes);
}

// How far a blur effect spreads what lies behind it.
constexpr CGFloat kBlurRadius = 12;

// A blur effect: what lies behind the view blurred, under a veil of the style's tint.
void drawBlurVeil(DrawingContext& ctx, const UIVisualEffectView& view) {
    if (!view.effect()) {
        return;
    }
    // The blur works on what the context holds already, so it must come before the veil and before
    // the view's subviews, which are to stay sharp.
    ctx.blurBehind(view.bounds(), kBlurRadius);
    switch (view.effect()->style) {
        case UIBlurEffect::Style::dark:
            ctx.setFillColor(UIColor::withWhite(0.11, 0.73));
            break;
        case UIBlurEffect::Style::light:
            ctx.setFillColor(UIColor::withWhite(1, 0.6));
            break;
        case UIBlurEffect::Style::extraLight:
            ctx.setFillColor(UIColor::withWhite(0.97, 0.8));
            break;
    }
    ctx.fill(view.bounds());
}

// Moves from the superlayer's bounds coordinates into those of a layer drawn as `shown`.
void enterLayer(DrawingContext& ctx, const LayerPresentation& shown) {
    // Calls made later act on points first: the centre of the bounds goes to the origin, the
    // transform turns and scales around it, and the result moves to `position`. With bounds of 50
    // by 20 at (0, 100) and a position of (30, 40), the centre (25, 110) goes to (0, 0) and then
    // to (30, 40). A bounds origin that is not zero thus shifts the content, as scrolling does.
    const Point position = shown.position;
    const Rect& bounds = shown.bounds;
    ctx.translateBy(position.x, position.y);
    if (!shown.transform.isIdentity()) {
        ctx.concatenate(shown.transform);
    }
    ctx.translateBy(-bounds.size.width / 2 - bounds.origin.x, -bounds.size.height / 2 - bounds.origin.y);
}

// Calls `draw` with each of `items` in order of depth (the order they have among equals);
// items already in that order, as most are, are not copied.
template <class T, class Draw>
void forEachByDepth(const std::vector<std::shared_ptr<T>>& items, CGFloat (*depth)(const T&), Draw&& draw) {
    // A smaller zPosition counts as deeper and is drawn earlier, so larger ones end up on top.
    const auto deeper = [depth](const auto& a, const auto& b) { return depth(*a) < depth(*b); };
    if (std::is_sorted(items.begin(), items.end(), deeper)) {
        for (const auto& item : items) {
            draw(*item);
        }
        return;
    }
    std::vector<std::shared_ptr<T>> sorted = items;
    // The sort must be stable, or views of equal depth could change places. It works on a copy,
    // which leaves the owner's order alone.
    std::stable_sort(sorted.begin(), sorted.end(), deeper);
    for (const auto& item : sorted) {
        draw(*item);
    }
}

CGFloat layerDepth(const CALayer& layer) {
    return layer.zPosition();
}
CGFloat viewDepth(const UIView& view) {
    return view.layer()->zPosition();
}

// Clips to the outline of the mask alone. A shape layer counts by its path, whatever its fill, and
// another layer by its rounded background, if that is not fully transparent. The contents and
// sublayers of the mask are not looked at.
void clipToLayerMask(DrawingContext& ctx, const CALayer& layer) {
    const auto& mask = layer.mask();
    if (!mask) {
        return;
    }
    // The mask's shape, in the mask layer's own coordinates; empty when it shows nothing.
    UIBezierPath shape;
    if (auto shapeLayer = std::dynamic_pointer_cast<CAShapeLayer>(mask); shapeLayer && shapeLayer->path()) {
        shape = *shapeLayer->path();
    } else if (mask->backgroundColor() && mask->backgroundColor()->a() > 0) {
        // This must be a copy, as roundedRect writes over its path on the next call.
        shape = roundedRect(mask->bounds(), mask->cornerRadius());
    }
    // Map the shape's points into this layer's bounds coordinates.
    const Point position = mask->position();
    const Rect& mb = mask->bounds();
    // The same three steps as in enterLayer, applied here from first to last: centre to origin,
    // transform, then position. They use the values set on the mask layer, not animated ones from
    // the snapshot.
    const AffineTransform toLayer =
        AffineTransform::translation(-mb.size.width / 2 - mb.origin.x, -mb.size.height / 2 - mb.origin.y)
            .concatenating(mask->affineTransform())
            .concatenating(AffineTransform::translation(position.x, position.y));
    UIBezierPath mapped;
    for (const auto& s : shape.segments()) {
        using Kind = UIBezierPath::Segment::Kind;
        switch (s.kind) {
            case Kind::move:
                mapped.moveTo(toLayer.apply(s.to));
                break;
            case Kind::line:
                mapped.addLineTo(toLayer.apply(s.to));
                break;
            case Kind::curve:
                // Moving the end and control points is enough, since an affine map of a Bézier
                // curve is the curve of its mapped points.
                mapped.addCurveTo(toLayer.apply(s.to), toLayer.apply(s.control1), toLayer.apply(s.control2));
                break;
            case Kind::close:
                mapped.close();
                break;
        }
    }
    ctx.clip(mapped);
}

void renderSublayer(DrawingContext& ctx, const CALayer& layer, const PresentationSnapshot& now);

// The part every layer draws: the masks (over everything the layer shows), the background,
// the clip to the bounds, `content`, the sublayers, `children` (a view's subviews) and, last,
// the border. `masks` adds the clips of a view's mask view. `shown` holds the values the
// layer's animations give it now.
template <class Masks, class Content, class Children>
void drawLayerBody(DrawingContext& ctx, const CALayer& layer, const LayerPresentation& shown,
                   const PresentationSnapshot& now, Masks&& masks, Content&& content, Children&& children) {
    const Rect bounds = shown.bounds;
    const CGFloat radius = layer.cornerRadius();
    // Both masks are set before anything is painted, so they cut the background and the border as
    // well. No clip set in this function is undone here; the caller's saved state ends them.
    clipToLayerMask(ctx, layer);
    masks();
    if (const auto& background = shown.backgroundColor; background && background->a() > 0) {
        ctx.setFillColor(*background);
        ctx.fillPath(roundedRect(bounds, radius));
    }
    if (layer.masksToBounds()) {
        // Set after the background, which already has this shape, and before the content, so that
        // it limits content, sublayers and subviews to the rounded bounds.
        ctx.clip(roundedRect(bounds, radius));
    }
    content();
    forEachByDepth(layer.sublayers(), &layerDepth,
                   [&](const CALayer& sublayer) { renderSublayer(ctx, sublayer, now); });
    children();
    if (layer.borderWidth() > 0 && layer.borderColor()) {
        const CGFloat w = layer.borderWidth();
        ctx.setStrokeColor(*layer.borderColor());
        ctx.setLineWidth(w);
        // The border lies wholly inside the bounds. With a width of 4 and a radius of 10, its
        // middle line is inset by 2 with a radius of 8, so its outer edge has the layer's radius
        // of 10. A border wider than twice the radius gets square corners on its middle line.
        ctx.strokePath(
            roundedRect(bounds.insetBy({w / 2, w / 2, w / 2, w / 2}), std::max(0.0, radius - w / 2)));
    }
}

template <class Body>
void withOpacity(DrawingContext& ctx, CGFloat opacity, Body&& body) {
    if (opacity >= 1) {
        body();
        return;
    }
    // The body is drawn as a group and faded once. If each part were faded by itself, a background
    // would show through the subview lying on it. The alpha is not put back here, so callers keep
    // this between saveGState and restoreGState.
    ctx.setAlpha(opacity);
    ctx.beginTransparencyLayer();
    body();
    ctx.endTransparencyLayer();
}

// `image` with every pixel multiplied by `colour`, as a particle's contents take its cell's
// colour.
UIImage multiplied(const UIImage& image, const UIColor& colour) {
    const auto& source = image.pixels();
    // Opaque white would change nothing, so the image is returned as it is, without a copy of its
    // pixels.
    if (!source || (colour.r() == 1 && colour.g() == 1 && colour.b() == 1 && colour.a() == 1)) {
        return image;
    }
    // The work is done on a copy because other images may share the source bitmap.
    auto bitmap = std::make_shared<Bitmap>(*source);
    const double factors[4] = {colour.r(), colour.g(), colour.b(), colour.a()};
    for (std::size_t i = 0; i < bitmap->rgba.size(); ++i) {
        // The bytes of a pixel are in the order red, green, blue, alpha, so the index modulo 4
        // picks the factor: a byte of 200 with a factor of 0.5 becomes 100. Clamping the factor to
        // 0..1 keeps the result within a byte.
        const double scaled = bitmap->rgba[i] * std::clamp(factors[i % 4], 0.0, 1.0);
        bitmap->rgba[i] = static_cast<std::uint8_t>(std::lround(scaled));
    }
    return UIImage(bitmap, image.scale());
}

// The emitter's particles alive now: each cell's contents, tinted by its colour, centred on
// the particle, turned and scaled with it. Cells without contents draw nothing.
void drawParticles(DrawingContext& ctx, const CAEmitterLayer& emitter, double time) {
    // One entry per cell in the order of the cells, because a particle names its cell by index. A
    // cell without contents must therefore still take a place. Tinting here is done once per cell,
    // not once per particle.
    std::vector<std::optional<UIImage>> looks;
    looks.reserve(emitter.emitterCells.size());
    for (const auto& cell : emitter.emitterCells) {
        if (!cell.contents || cell.contents->isEmpty()) {
            looks.emplace_back();
            continue;
        }
        looks.emplace_back(cell.color ? multiplied(*cell.contents, *cell.color) : *cell.contents);
    }
    for (const auto& particle : emitter.particles(time)) {
        const auto& look = looks[particle.cell];
        if (!look || particle.scale <= 0) {
            continue;
        }
        const Size size = look->size();
        ctx.saveGState();
        ctx.translateBy(particle.position.x, particle.position.y);
        // The origin is now the particle's position, so it turns and scales around its own centre.
        // A 10 by 10 image is drawn from (-5, -5).
        ctx.concatenate(AffineTransform::rotation(particle.angle).scaledBy(particle.scale, particle.scale));
        ctx.drawImage(*look, Rect{-size.width / 2, -size.height / 2, size.width, size.height});
        ctx.restoreGState();
    }
}

void renderSublayer(DrawingContext& ctx, const CALayer& layer, const PresentationSnapshot& now) {
    // Opacity and geometry come from the snapshot, so a layer in the middle of a fade is tested by
    // the opacity it has now.
    const LayerPresentation shown = now.present(layer);
    if (layer.isHidden() || shown.opacity < kMinimumAlpha) {
        return;
    }
    ctx.saveGState();
    enterLayer(ctx, shown);
    withOpacity(ctx, shown.opacity, [&] {
        // A plain layer has no mask view and no subviews, so the first and last callbacks do
        // nothing.
        drawLayerBody(
            ctx, layer, shown, now, [] {},
            [&] {
                if (const auto* shape = dynamic_cast<const CAShapeLayer*>(&layer); shape && shape->path()) {
                    // The fill comes before the stroke, which would otherwise lose the inner half
                    // of its line under it.
                    if (shape->fillColor()) {
                        ctx.setFillColor(*shape->fillColor());
                        ctx.fillPath(*shape->path());
                    }
                    if (shape->strokeColor() && shape->lineWidth() > 0) {
                        ctx.setStrokeColor(*shape->strokeColor());
                        ctx.setLineWidth(shape->lineWidth());
                        ctx.strokePath(*shape->path());
                    }
                } else if (const auto* emitter = dynamic_cast<const CAEmitterLayer*>(&layer)) {
                    // The snapshot's time is used, so the particles match the moment at which the
                    // animated layers are drawn.
                    drawParticles(ctx, *emitter, now.time());
                }
            },
            [] {});
    });
    ctx.restoreGState();
}

// Paints what a control shows by itself, then calls the view's own draw. The first matching type
// wins, so a type derived from another in this chain has to be tested before its base.
void drawOwnContent(DrawingContext& ctx, UIView& view) {
    if (auto* imageView = dynamic_cast<UIImageView*>(&view)) {
        const auto image = imageView->drawnImage();
        if (image && !image->isEmpty()) {
            drawImage(ctx, *image, viewRendererPlaceImage(view.contentMode(), view.bounds(), image->size()),
                      view.tintColor());
        }
    } else if (auto* label = dynamic_cast<UILabel*>(&view)) {
        drawLabel(ctx, *label);
    } else if (auto* button = dynamic_cast<UIButton*>(&view)) {
        if (auto background = button->currentBackgroundImage(); background && !background->isEmpty()) {
            drawImage(ctx, *background, view.bounds(), view.tintColor());
        }
    } else if (auto* field = dynamic_cast<UITextField*>(&view)) {
        drawTextField(ctx, *field);
    } else if (auto* textView = dynamic_cast<UITextView*>(&view)) {
        drawTextView(ctx, *textView);
    } else if (auto* datePicker = dynamic_cast<UIDatePicker*>(&view)) {
        drawDatePicker(ctx, *datePicker);
    } else if (auto* control = dynamic_cast<UISwitch*>(&view)) {
        drawSwitch(ctx, *control);
    } else if (auto* stepper = dynamic_cast<UIStepper*>(&view)) {
        drawStepper(ctx, *stepper);
    } else if (auto* progress = dynamic_cast<UIProgressView*>(&view)) {
        drawProgress(ctx, *progress);
    } else if (auto* spinner = dynamic_cast<UIActivityIndicatorView*>(&view)) {
        drawSpinner(ctx, *spinner);
    } else if (auto* effect = dynamic_cast<UIVisualEffectView*>(&view)) {
        drawBlurVeil(ctx, *effect);
    }
    // Custom drawing, with this context current.
    ctx.saveGState();
    view.draw(view.bounds());
    ctx.restoreGState();
}

void renderView(DrawingContext& ctx, UIView& view, bool isRoot, const PresentationSnapshot& now);

// Draws the mask view with its whole tree into a bitmap of its own, then clips the context to that
// picture.
void clipToMaskView(DrawingContext& ctx, UIView& view, const PresentationSnapshot& now) {
    const auto& mask = view.mask();
    if (!mask) {
        return;
    }
    const Rect bounds = view.bounds();
    // Not opaque, so that places the mask leaves unpainted stay transparent. It has the context's
    // scale, so the mask's edges are as fine as what they cut.
    auto offscreen = DrawingContext::makeImageContext(bounds.size, false, ctx.scale());
    if (!offscreen) {
        ctx.clip(Rect{0, 0, 0, 0});  // a mask that cannot be drawn shows nothing
        return;
    }
    // Puts the corner of the bounds at the corner of the bitmap: with a bounds origin of (0, 300),
    // content at y 300 lands in the first row.
    offscreen->translateBy(-bounds.origin.x, -bounds.origin.y);
    // While the mask is drawn, its custom drawing must find the bitmap as the current context and
    // not the one being masked. The pop below has to match this push.
    UIGraphicsPushContext(*offscreen);
    // The mask is not a root: its position and transform place it in the view's coordinates, as
    // they would a subview.
    renderView(*offscreen, *mask, false, now);
    UIGraphicsPopContext();
    if (auto image = offscreen->makeImage()) {
        ctx.clipToImage(bounds, *image);
    }
}

void renderView(DrawingContext& ctx, UIView& view, bool isRoot, const PresentationSnapshot& now) {
    const auto& layer = *view.layer();
    const LayerPresentation shown = now.present(layer);
    if (view.isHidden() || shown.opacity < kMinimumAlpha) {
        return;
    }
    ctx.saveGState();
    // The root's position and transform are left out, since they place it in a parent that is not
    // being drawn. Only its bounds origin is taken off, so its top left corner lies at the
    // context's origin. Its opacity still applies.
    if (isRoot) {
        ctx.translateBy(-shown.bounds.origin.x, -shown.bounds.origin.y);
    } else {
        enterLayer(ctx, shown);
    }
    withOpacity(ctx, shown.opacity, [&] {
        drawLayerBody(
            ctx, layer, shown, now, [&] { clipToMaskView(ctx, view, now); },
            [&] { drawOwnContent(ctx, view); },
            [&] {
                // Subviews are drawn after the layer's sublayers and before its border, each in
                // its own saved state.
                forEachByDepth(view.subviews(), &viewDepth,
                               [&](UIView& child) { renderView(ctx, child, false, now); });
            });
    });
    ctx.restoreGState();
}

}  // namespace

void ViewRenderer::render(UIView& view, DrawingContext& context) {
    UIGraphicsPushContext(context);
    // One snapshot serves the whole tree, mask views included, so that every part is drawn with
    // the values of the same pass.
    const PresentationSnapshot now;
    renderView(context, view, true, now);
    UIGraphicsPopContext();
}

std::optional<UIImage> ViewRenderer::image(UIView& view, CGFloat scale, bool opaque) {
    const CGFloat resolved = scale == 0 ? PlatformInfo::current().scale : scale;
    auto context = DrawingContext::makeImageContext(view.bounds().size, opaque, resolved);
    // No bitmap could be made for this size, so there is nothing to draw into.
    if (!context) {
        return std::nullopt;
    }
    render(view, *context);
    return context->makeImage();
}

// Draws into pixels the caller provides. The scale is passed on as given, without the meaning 0
// has in `image`. False means either that no context could be made or that the context reports its
// part as not drawn exactly; the caller cannot tell the two apart.
bool ViewRenderer::render(UIView& view, const PixelTarget& target, CGFloat scale, bool opaque) {
    auto context = DrawingContext::makeImageContext(target, opaque, scale);
    if (!context) {
        return false;
    }
    render(view, *context);
    return context->partDrawnExactly();
}

Result<void> ViewRenderer::writePNG(UIView& view, const std::string& path, CGFloat scale) {
    auto picture = image(view, scale);
    if (!picture) {
        return Error{kRenderErrorDomain, 1, "the view has no drawable size"};
    }
    // Encoded before the file is opened, so a failure up to here leaves an existing file as it
    // was. Opening the file empties it, so a failed write can leave it cut short.
    auto png = picture->pngData();
    if (!png) {
        return png.error();
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    // Closing writes out what is still buffered and records a failure in the stream, so the check
    // has to come after it.
    out.close();
    if (!out) {
        return Error{kRenderErrorDomain, 2, "could not write " + path};
    }
    return Result<void>::success();
}

// Records only what the view's own draw does: no background, built-in control content, sublayers
// or subviews. The recording context is made current first, because draw takes no context and
// looks it up.
std::vector<std::string> ViewRenderer::recordDraw(UIView& view) {
    auto context = DrawingContext::makeRecording(view.bounds().size);
    UIGraphicsPushContext(*context);
    view.draw(view.bounds());
    UIGraphicsPopContext();
    return context->recording()->operations();
}

}  // namespace pf
