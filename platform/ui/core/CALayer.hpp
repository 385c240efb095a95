// A layer: the geometry and the look (corners, border, shadow, mask, depth) that the renderer
// draws, and the animations asked of it (kept, never run).
//
// Every view owns one backing layer; the view's frame, bounds, centre, transform, alpha,
// hidden state and background colour are the layer's. A view's layer lists only the layers
// added with addSublayer (the subviews' layers are not listed here). A layer owns its
// sublayers and its mask; its superlayer and delegate are weak. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/NSObject.hpp"
#include "platform/ui/core/CABasicAnimation.hpp"
#include "platform/ui/core/CALayerDelegate.hpp"

namespace pf {

class UIView;

class CALayer : public NSObject, public std::enable_shared_from_this<CALayer> {
public:
    CALayer() = default;
    ~CALayer() override;
    CALayer(const CALayer&) = delete;
    CALayer& operator=(const CALayer&) = delete;

    // --- geometry (anchor point at the centre) ---
    Rect frame() const;
    // With a transform that is not a pure scale, the new size is taken as the bounds size.
    void setFrame(const Rect& frame);
    const Rect& bounds() const { return m_bounds; }
    void setBounds(const Rect& bounds) { m_bounds = bounds; }
    Point position() const { return m_position; }
    void setPosition(Point p) { m_position = p; }
    const AffineTransform& affineTransform() const { return m_transform; }
    void setAffineTransform(const AffineTransform& t) { m_transform = t; }
    CGFloat zPosition() const { return m_zPosition; }
    void setZPosition(CGFloat z) { m_zPosition = z; }

    // --- look ---
    float opacity() const { return m_opacity; }
    void setOpacity(float opacity) { m_opacity = opacity; }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    const std::optional<UIColor>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<UIColor> c) { m_backgroundColor = std::move(c); }
    CGFloat cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(CGFloat r) { m_cornerRadius = r; }
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool m) { m_masksToBounds = m; }
    CGFloat borderWidth() const { return m_borderWidth; }
    void setBorderWidth(CGFloat w) { m_borderWidth = w; }
    // Opaque black by default, as on the platform.
    const std::optional<UIColor>& borderColor() const { return m_borderColor; }
    void setBorderColor(std::optional<UIColor> c) { m_borderColor = std::move(c); }
    const std::optional<UIColor>& shadowColor() const { return m_shadowColor; }
    void setShadowColor(std::optional<UIColor> c) { m_shadowColor = std::move(c); }
    float shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(float o) { m_shadowOpacity = o; }
    Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(Size s) { m_shadowOffset = s; }
    CGFloat shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(CGFloat r) { m_shadowRadius = r; }

    // The mask: only where it is opaque does this layer show. Its frame is in this layer's
    // bounds coordinates; callers keep it in step with the bounds.
    const std::shared_ptr<CALayer>& mask() const { return m_mask; }
    void setMask(std::shared_ptr<CALayer> mask);

    // --- tree ---
    const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return m_sublayers; }
    std::shared_ptr<CALayer> superlayer() const { return m_superlayer.lock(); }
    // Moves `layer` from its current superlayer to the end of this one's list.
    void addSublayer(const std::shared_ptr<CALayer>& layer);
    void insertSublayer(const std::shared_ptr<CALayer>& layer, std::size_t index);
    void removeFromSuperlayer();

    // --- animations (recorded) ---
    // Keeps a copy of `animation` under `key` (replacing one with the same key; an empty key
    // adds without a name).
    void add(const CABasicAnimation& animation, const std::string& key);
    std::optional<CABasicAnimation> animation(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    void removeAnimation(const std::string& key);
    void removeAllAnimations();

    // --- display ---
    // For layers that do not back a view; a view is always its own layer's delegate.
    void setDelegate(std::weak_ptr<CALayerDelegate> delegate) { m_delegate = std::move(delegate); }
    // Marks the layer for display; it displays (calling the delegate's display) on a later
    // turn of the main loop, once however often it was marked.
    void setNeedsDisplay();
    bool needsDisplay() const { return m_needsDisplay; }
    // Displays now when marked.
    void displayIfNeeded();
    // Calls the delegate's display at once.
    virtual void display();
    int setNeedsDisplayCount() const { return m_setNeedsDisplayCount; }
    int displayCount() const { return m_displayCount; }

    // The view this layer backs, if any.
    UIView* owningView() const { return m_owningView; }

private:
    friend class UIView;

    Rect m_bounds;
    Point m_position;
    AffineTransform m_transform;
    CGFloat m_zPosition = 0;
    float m_opacity = 1;
    bool m_hidden = false;
    std::optional<UIColor> m_backgroundColor;
    CGFloat m_cornerRadius = 0;
    bool m_masksToBounds = false;
    CGFloat m_borderWidth = 0;
    std::optional<UIColor> m_borderColor = UIColor::black();
    std::optional<UIColor> m_shadowColor = UIColor::black();
    float m_shadowOpacity = 0;
    Size m_shadowOffset{0, -3};
    CGFloat m_shadowRadius = 3;
    std::shared_ptr<CALayer> m_mask;
    std::vector<std::shared_ptr<CALayer>> m_sublayers;
    std::weak_ptr<CALayer> m_superlayer;
    std::vector<std::pair<std::string, CABasicAnimation>> m_animations;
    std::weak_ptr<CALayerDelegate> m_delegate;
    UIView* m_owningView = nullptr;  // set and cleared by the owning view
    bool m_needsDisplay = false;
    Cancellable m_displayWork;
    int m_setNeedsDisplayCount = 0;
    int m_displayCount = 0;
};

}  // namespace pf
