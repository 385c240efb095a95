// A rectangle on screen: the node of the view tree, with geometry, look, interaction,
// constraints and layout.
//
// Ownership: a view owns its subviews, its backing layer, the constraints it holds, its
// layout guides and its gesture recognisers; its superview is weak. Views are made with
// std::make_shared (UIView::make) so that they can hand themselves out.
//
// Geometry lives in the backing layer: `center` is the layer's position, `bounds` the layer's
// bounds and `transform` its affine transform; `frame` is derived from them. `setFrame` is the
// overridable hook; `setBounds` and `setCenter` do not call it (layout sets centre and bounds,
// as the platform's layout engine does). A change of size marks the view for layout.
//
// Layout runs when asked (`layoutIfNeeded`) and, for views in a window, on a later main-loop
// turn after something marked it. `layoutSubviews` places the subviews that use constraints
// (translatesAutoresizingMaskIntoConstraints false) with a small solver for the patterns the
// framework builds: edge pins with insets, centring, fixed sizes, aspect ratios, and intrinsic
// sizes (a view whose size is not constrained takes its intrinsic size, or the size its own
// constrained content asks for). Every hook is counted for tests.
//
// Property changes made inside an animation block are reported to the AnimationRecorder.
// Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geom/Geometry.hpp"
#include "platform/geom/UIEnums.hpp"
#include "platform/gfx/Forward.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/ui/core/CALayer.hpp"
#include "platform/ui/core/CALayerDelegate.hpp"
#include "platform/ui/core/NSLayoutAnchor.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"
#include "platform/ui/core/UIInterpolatingMotionEffect.hpp"
#include "platform/ui/core/UIResponder.hpp"

namespace pf {

class UIWindow;
class UILayoutGuide;
class UIGestureRecognizer;

class UIView : public UIResponder, public CALayerDelegate {
public:
    // init(frame:).
    explicit UIView(const Rect& frame = Rect::zero());
    ~UIView() override;
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    // std::make_shared<T>(args...), for brevity at call sites.
    template <class T = UIView, class... Args>
    static std::shared_ptr<T> make(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

    // Called by nib loading after the view and its outlets are made.
    virtual void awakeFromNib() {}

    // --- tree ---
    std::shared_ptr<UIView> superview() const { return m_superview.lock(); }
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return m_subviews; }
    // Adds at the end (on top). A view that already has a superview moves.
    void addSubview(const std::shared_ptr<UIView>& view);
    // Index past the end adds at the end.
    void insertSubview(const std::shared_ptr<UIView>& view, std::size_t index);
    void insertSubview(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& belowSubview,
                       bool below = true);
    void bringSubviewToFront(const std::shared_ptr<UIView>& view);
    void sendSubviewToBack(const std::shared_ptr<UIView>& view);
    // Also drops the constraints held by former ancestors that name this view or a view of
    // its subtree, and resigns the first responder when it is inside this subtree.
    void removeFromSuperview();
    bool isDescendant(const UIView* ancestor) const;
    long tag() const { return m_tag; }
    void setTag(long tag) { m_tag = tag; }
    // This view or the first of its descendants (depth first, in subview order) with `tag`.
    std::shared_ptr<UIView> viewWithTag(long tag);

    // Hooks around tree changes.
    virtual void didAddSubview(const std::shared_ptr<UIView>&) {}
    virtual void willRemoveSubview(const std::shared_ptr<UIView>&) {}
    virtual void willMoveToSuperview(const std::shared_ptr<UIView>&) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(const std::shared_ptr<UIWindow>&) {}
    virtual void didMoveToWindow() {}

    // --- geometry ---
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    const Rect& bounds() const { return m_layer->bounds(); }
    void setBounds(const Rect& bounds);
    Point center() const { return m_layer->position(); }
    void setCenter(Point center);
    const AffineTransform& transform() const { return m_layer->affineTransform(); }
    void setTransform(const AffineTransform& transform);

    // Converts between this view's bounds coordinates and another view's; nullptr stands for
    // the root of this view's tree (the window, for a view in one). Transforms apply.
    Point convert(Point point, const UIView* to) const;
    Point convert(Point point, const std::shared_ptr<UIView>& to) const { return convert(point, to.get()); }
    Point convertFrom(Point point, const UIView* from) const;
    Point convertFrom(Point point, const std::shared_ptr<UIView>& from) const {
        return convertFrom(point, from.get());
    }
    Rect convert(const Rect& rect, const UIView* to) const;
    Rect convert(const Rect& rect, const std::shared_ptr<UIView>& to) const {
        return convert(rect, to.get());
    }
    Rect convertFrom(const Rect& rect, const UIView* from) const;
    Rect convertFrom(const Rect& rect, const std::shared_ptr<UIView>& from) const {
        return convertFrom(rect, from.get());
    }

    // --- appearance ---
    CGFloat alpha() const { return m_alpha; }
    void setAlpha(CGFloat alpha);
    bool isHidden() const { return m_layer->isHidden(); }
    virtual void setHidden(bool hidden);
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    const std::optional<UIColor>& backgroundColor() const { return m_layer->backgroundColor(); }
    virtual void setBackgroundColor(std::optional<UIColor> colour);
    // The view's own tint, else the nearest ancestor's, else the system blue.
    UIColor tintColor() const;
    // The tint set on this view itself (from the appearance defaults or by assignment).
    const std::optional<UIColor>& ownTintColor() const { return m_tintColor; }
    virtual void setTintColor(std::optional<UIColor> colour);
    // Called on the view and its subtree when the effective tint changes.
    virtual void tintColorDidChange() {}
    UIViewContentMode contentMode() const { return m_contentMode; }
    virtual void setContentMode(UIViewContentMode mode) { m_contentMode = mode; }
    bool clipsToBounds() const { return m_layer->masksToBounds(); }
    void setClipsToBounds(bool clips) { m_layer->setMasksToBounds(clips); }
    // A view whose opaque parts show this view (drawn in this view's bounds coordinates).
    const std::shared_ptr<UIView>& mask() const { return m_mask; }
    void setMask(std::shared_ptr<UIView> mask) { m_mask = std::move(mask); }
    const std::shared_ptr<CALayer>& layer() const { return m_layer; }

    // --- interaction and identity ---
    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    bool isMultipleTouchEnabled() const { return m_multipleTouchEnabled; }
    void setMultipleTouchEnabled(bool enabled) { m_multipleTouchEnabled = enabled; }
    std::string accessibilityIdentifier;
    std::optional<std::string> accessibilityLabel;
    bool isAccessibilityElement = false;
    UIViewAutoresizing autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(UIViewAutoresizing mask) { m_autoresizingMask = mask; }
    bool translatesAutoresizingMaskIntoConstraints() const { return m_translatesAutoresizing; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates);

    // The deepest visible, interactive view under `point` (in this view's bounds
    // coordinates): subviews are tried front to back; hidden views, views with alpha below
    // 0.01 and views with interaction off are skipped, and so are points outside the bounds.
    virtual std::shared_ptr<UIView> hitTest(Point point);
    virtual bool pointInside(Point point) const;

    // Resigns the first responder when it is this view or inside it. With `force`, the
    // responder is not asked. True when no first responder is left in the subtree.
    bool endEditing(bool force);

    // --- constraints ---
    const NSLayoutConstraint::List& constraints() const { return m_constraints; }
    void addConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint);
    void addConstraints(const NSLayoutConstraint::List& constraints);
    void removeConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint);
    void removeConstraints(const NSLayoutConstraint::List& constraints);

    NSLayoutAnchor topAnchor() { return anchor(NSLayoutAttribute::top); }
    NSLayoutAnchor bottomAnchor() { return anchor(NSLayoutAttribute::bottom); }
    NSLayoutAnchor leadingAnchor() { return anchor(NSLayoutAttribute::leading); }
    NSLayoutAnchor trailingAnchor() { return anchor(NSLayoutAttribute::trailing); }
    NSLayoutAnchor leftAnchor() { return anchor(NSLayoutAttribute::left); }
    NSLayoutAnchor rightAnchor() { return anchor(NSLayoutAttribute::right); }
    NSLayoutAnchor widthAnchor() { return anchor(NSLayoutAttribute::width); }
    NSLayoutAnchor heightAnchor() { return anchor(NSLayoutAttribute::height); }
    NSLayoutAnchor centerXAnchor() { return anchor(NSLayoutAttribute::centerX); }
    NSLayoutAnchor centerYAnchor() { return anchor(NSLayoutAttribute::centerY); }

    const std::vector<std::shared_ptr<UILayoutGuide>>& layoutGuides() const { return m_layoutGuides; }
    void addLayoutGuide(const std::shared_ptr<UILayoutGuide>& guide);
    void removeLayoutGuide(const std::shared_ptr<UILayoutGuide>& guide);
    const EdgeInsets& layoutMargins() const { return m_layoutMargins; }
    void setLayoutMargins(const EdgeInsets& margins);

    // --- layout ---
    // Places the subviews; the default solves their constraints. Called by layoutIfNeeded.
    virtual void layoutSubviews();
    // True for subviews this view places itself (a stack's arranged views); the constraint
    // solver leaves them alone.
    virtual bool arrangesSubview(const UIView&) const { return false; }
    void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    // Lays out this view when marked, then its subviews that are marked, depth first.
    void layoutIfNeeded();
    virtual void draw(const Rect& rect);
    void setNeedsDisplay();
    // The natural size of the content, noIntrinsicMetric on an axis without one.
    virtual Size intrinsicContentSize() const;
    // The natural size when laid out `width` points wide (text that wraps grows taller); the
    // layout solver asks this once the width is known. Defaults to intrinsicContentSize().
    virtual Size intrinsicContentSizeForWidth(CGFloat width) const;
    void invalidateIntrinsicContentSize();
    // The size the view would like within `size`; the default is the current size.
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();
    // The size that fits the view's constraints and content. An axis with required priority
    // keeps the target's length; others take the content's length (0 when nothing decides).
    virtual Size systemLayoutSizeFitting(Size target, UILayoutPriority horizontalPriority,
                                         UILayoutPriority verticalPriority);
    Size systemLayoutSizeFitting(Size target) {
        return systemLayoutSizeFitting(target, LayoutPriority::fittingSizeLevel,
                                       LayoutPriority::fittingSizeLevel);
    }

    struct LayoutCounters {
        int layoutSubviews = 0;
        int setNeedsLayout = 0;
        int layoutIfNeeded = 0;
        int draw = 0;
        int setNeedsDisplay = 0;
        int invalidateIntrinsicContentSize = 0;
    };
    const LayoutCounters& layoutCounters() const { return m_counters; }

    // --- window ---
    // The window at the top of this view's tree; none when the tree is detached.
    std::shared_ptr<UIWindow> window() const;
    // The parts of the view covered by the window's safe-area insets.
    EdgeInsets safeAreaInsets() const;
    virtual void safeAreaInsetsDidChange() {}

    // --- motion effects (kept as data) ---
    void addMotionEffect(const UIInterpolatingMotionEffect& effect) { m_motionEffects.push_back(effect); }
    const std::vector<UIInterpolatingMotionEffect>& motionEffects() const { return m_motionEffects; }
    void removeAllMotionEffects() { m_motionEffects.clear(); }

    // --- gestures ---
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const {
        return m_recognizers;
    }
    // Asked before a recogniser on this view (or an ancestor) begins; controls refuse
    // taps of their ancestors' recognisers.
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer);

    // --- animation ---
    // Runs `animations` at once (the values are final at once) and records the request; the
    // completion runs with true on the main loop `delay + duration` seconds later, unless a
    // test cuts it short (AnimationRecorder). Non-finite times are programming errors.
    static void animate(double duration, double delay, UIViewAnimationOptions options,
                        const std::function<void()>& animations,
                        std::function<void(bool)> completion = nullptr);
    static void animate(double duration, const std::function<void()>& animations,
                        std::function<void(bool)> completion = nullptr);
    // The spring form: damping ratio and initial velocity are recorded.
    static void animate(double duration, double delay, double dampingRatio, double initialVelocity,
                        UIViewAnimationOptions options, const std::function<void()>& animations,
                        std::function<void(bool)> completion = nullptr);
    // Runs `changes` without recording them in an enclosing animation.
    static void performWithoutAnimation(const std::function<void()>& changes);

    // --- responder ---
    std::shared_ptr<UIResponder> nextResponder() const override;
    std::shared_ptr<UIWindow> responderWindow() const override { return window(); }
    // The controller whose root view this is (set by the controller; weak).
    void setViewController(const std::shared_ptr<UIResponder>& controller) { m_viewController = controller; }
    std::shared_ptr<UIResponder> viewController() const { return m_viewController.lock(); }

    // CALayerDelegate: the view's layer displays through here. Subclasses draw frames.
    void display(CALayer& layer) override;

    // The text a view shows, for the view-tree dump of tests (labels, buttons, text inputs).
    virtual std::optional<std::string> dumpText() const { return std::nullopt; }

    // The input-click protocol of input views: true lets the keyboard click play while this
    // view is the visible input view or accessory.
    virtual bool enableInputClicksWhenVisible() const { return false; }
    // True when, shown as a custom keyboard or an accessory, the view takes the height its
    // constraints and content give it rather than its frame's (input views that allow
    // self-sizing).
    virtual bool sizesItselfAsInputView() const { return false; }

protected:
    // A subclass that needs another kind of backing layer passes it here.
    UIView(const Rect& frame, std::shared_ptr<CALayer> layer);

    NSLayoutAnchor anchor(NSLayoutAttribute attribute);
    // Takes the application-wide default tint of `kind` (AppearanceRegistry), when one is set.
    // Views of the kinds that have a default call it once from their constructor.
    void adoptAppearanceTint(AppearanceViewKind kind);
    // Reports a property change to a running animation block.
    void noteAnimatableChange(const char* property, const AnimatableValue& from,
                              const AnimatableValue& to) const;

private:
    friend class UIWindow;
    friend class NSLayoutConstraint;

    std::shared_ptr<UIView> self();
    void setSuperviewInternal(const std::shared_ptr<UIView>& superview);
    void notifyWillMoveToWindow(const std::shared_ptr<UIWindow>& newWindow);
    void notifyDidMoveToWindow(const std::shared_ptr<UIWindow>& newWindow);
    void runLayoutPass();
    void dropConstraintsNaming(const UIView* subtreeRoot);
    void tintDidChangeInSubtree();
    void sizeDidChange(Size oldSize);
    // The transform from this view's bounds coordinates to its superview's.
    AffineTransform toSuperview() const;
    AffineTransform toRoot() const;
    const UIView* root() const;

    std::shared_ptr<CALayer> m_layer;
    CGFloat m_alpha = 1;  // kept exact; the layer's opacity is its float copy
    std::weak_ptr<UIView> m_superview;
    std::vector<std::shared_ptr<UIView>> m_subviews;
    long m_tag = 0;
    bool m_opaque = true;
    std::optional<UIColor> m_tintColor;
    UIViewContentMode m_contentMode = UIViewContentMode::scaleToFill;
    std::shared_ptr<UIView> m_mask;
    bool m_userInteractionEnabled = true;
    bool m_multipleTouchEnabled = false;
    UIViewAutoresizing m_autoresizingMask = UIViewAutoresizing::none;
    bool m_translatesAutoresizing = true;
    NSLayoutConstraint::List m_constraints;
    std::vector<std::shared_ptr<UILayoutGuide>> m_layoutGuides;
    EdgeInsets m_layoutMargins{8, 8, 8, 8};
    bool m_needsLayout = true;
    LayoutCounters m_counters;
    std::vector<UIInterpolatingMotionEffect> m_motionEffects;
    std::vector<std::shared_ptr<UIGestureRecognizer>> m_recognizers;
    std::weak_ptr<UIResponder> m_viewController;
};

}  // namespace pf
