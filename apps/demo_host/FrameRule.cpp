#include "apps/demo_host/FrameRule.hpp"

#include <algorithm>
#include <functional>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "apps/demo_host/DemoHost.hpp"
#include "platform/components/GIFAnimator.hpp"
#include "platform/components/VectorAnimationView.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/core/CAEmitterLayer.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UITextView.hpp"

namespace demo_host {

namespace {

// A shown vector animation (the typing dots) that plays.
bool playsVectorAnimation(const pf::UIView& view) {
    if (view.isHidden() || view.alpha() <= 0.01) {
        return false;
    }
    if (auto animation = dynamic_cast<const pf::VectorAnimationView*>(&view);
        animation && animation->isAnimationPlaying()) {
        return true;
    }
    for (const auto& child : view.subviews()) {
        if (playsVectorAnimation(*child)) {
            return true;
        }
    }
    return false;
}

// Whether `layer` or a layer below it that backs no view plays particles.
bool frameRuleEmits(const pf::CALayer& layer) {
    for (const auto& sublayer : layer.sublayers()) {
        if (dynamic_cast<const pf::CAEmitterLayer*>(sublayer.get()) || frameRuleEmits(*sublayer)) {
            return true;
        }
    }
    return false;
}

// Adds to `region` the window's rectangle that `view` and its subviews draw in; false when
// what one of them draws may reach outside its bounds (text, a picture placed by its size,
// layers of its own), unless a view that clips holds it.
bool frameRuleSubtreeRegion(const pf::UIView& view, pf::Rect& region) {
    if (view.isHidden()) {
        return true;
    }
    region = region.unionWith(view.convert(view.bounds(), nullptr));
    const auto& layer = *view.layer();
    if (layer.masksToBounds()) {
        return true;
    }
    if (!layer.sublayers().empty() || dynamic_cast<const pf::UILabel*>(&view) ||
        dynamic_cast<const pf::UITextField*>(&view) || dynamic_cast<const pf::UITextView*>(&view)) {
        return false;
    }
    if (dynamic_cast<const pf::UIImageView*>(&view) &&
        view.contentMode() != pf::UIViewContentMode::scaleToFill &&
        view.contentMode() != pf::UIViewContentMode::scaleAspectFit) {
        return false;
    }
    for (const auto& child : view.subviews()) {
        if (!frameRuleSubtreeRegion(*child, region)) {
            return false;
        }
    }
    return true;
}

bool frameRuleAnimatedRegion(const pf::UIView& view, const std::vector<const void*>& objects,
                             pf::Rect& region) {
    if (view.isHidden()) {
        return true;
    }
    if (frameRuleEmits(*view.layer())) {
        return false;
    }
    if (auto* gif = dynamic_cast<pf::GIFAnimatable*>(const_cast<pf::UIView*>(&view));
        gif && gif->animator() && gif->animator()->isAnimating()) {
        return false;
    }
    const auto* animation = dynamic_cast<const pf::VectorAnimationView*>(&view);
    const bool animated =
        (animation && animation->isAnimationPlaying()) ||
        std::find(objects.begin(), objects.end(), dynamic_cast<const void*>(&view)) != objects.end() ||
        std::find(objects.begin(), objects.end(), dynamic_cast<const void*>(view.layer().get())) !=
            objects.end();
    if (animated) {
        return frameRuleSubtreeRegion(view, region);
    }
    for (const auto& child : view.subviews()) {
        if (!frameRuleAnimatedRegion(*child, objects, region)) {
            return false;
        }
    }
    return true;
}

// What a view shows as text in the tree dump (ViewTreeDump), as a hash; read in place where
// the view keeps it.
std::size_t frameRuleTextHash(const pf::UIView& view) {
    const auto hashText = [](const auto& text) {
        using Char = typename std::decay_t<decltype(text)>::value_type;
        return std::hash<std::basic_string_view<Char>>{}(std::basic_string_view<Char>(text));
    };
    if (const auto* label = dynamic_cast<const pf::UILabel*>(&view)) {
        return label->attributedText() ? hashText(label->attributedText()->utf16()) + 1 : 0;
    }
    if (const auto* textView = dynamic_cast<const pf::UITextView*>(&view)) {
        return hashText(textView->attributedText().utf16());
    }
    if (const auto* field = dynamic_cast<const pf::UITextField*>(&view)) {
        return hashText(field->utf16Text());
    }
    const auto text = view.dumpText();
    return text ? hashText(*text) + 1 : 0;
}

}  // namespace

void FrameRule::recordTree(const pf::UIView& view, int depth) {
    m_tree.push_back({&view, typeid(view).hash_code(), depth, view.frame(), view.isHidden(), view.alpha(),
                      frameRuleTextHash(view), std::hash<std::string_view>{}(view.accessibilityIdentifier),
                      view.backgroundColor(), view.bounds().origin});
    // A picture that arrives with nothing else changing (a load that ends after the screen
    // settled, a GIF's next frame) is drawn at once, not at the next event.
    if (const auto* imageView = dynamic_cast<const pf::UIImageView*>(&view)) {
        if (const auto drawn = imageView->drawnImage(); drawn && drawn->pixels()) {
            ShownView& shown = m_tree.back();
            shown.picture = drawn->pixels().get();
            shown.pictureWidth = drawn->pixels()->width;
            shown.pictureHeight = drawn->pixels()->height;
        }
    }
    for (const auto& child : view.subviews()) {
        recordTree(*child, depth + 1);
    }
}

std::optional<pf::Rect> FrameRule::animatedRegion(const pf::UIView& window,
                                                  std::vector<const void*>& objects) {
    objects.clear();
    for (const auto& record : pf::AnimationRecorder::shared().records()) {
        if (record.state != pf::AnimationRecord::State::running) {
            continue;
        }
        for (const auto& change : record.changes) {
            // Only what stays inside the view's own rectangle.
            if (change.property != "alpha" && change.property != "backgroundColor") {
                return std::nullopt;
            }
            objects.push_back(change.object);
        }
    }
    pf::Rect region;
    if (!frameRuleAnimatedRegion(window, objects, region)) {
        return std::nullopt;
    }
    return region;
}

bool FrameRule::due(const DemoHost& host, bool eventCame) {
    const bool due = decide(host, eventCame);
    if (due) {
        m_lastFrame = pf::MainLoop::shared().now();
        m_lastAnimated = m_animatedNow;
        m_animatedSinceFrame = pf::Rect{};
    }
    return due;
}

bool FrameRule::decide(const DemoHost& host, bool eventCame) {
    const bool wasAnimating = m_animating;
    const auto& records = pf::AnimationRecorder::shared().records();
    m_animating = std::any_of(records.begin(), records.end(), [](const pf::AnimationRecord& record) {
        return record.state == pf::AnimationRecord::State::running && !record.changes.empty();
    });
    m_animating = m_animating || (host.window() && playsVectorAnimation(*host.window()));
    m_tree.clear();
    if (host.window()) {
        recordTree(*host.window(), 0);
    }
    const bool changed = m_tree != m_shownTree;
    std::swap(m_tree, m_shownTree);
    const bool first = m_first;
    m_first = false;
    m_animatedNow = pf::Rect{};
    if (m_animating && host.window()) {
        m_animatedNow = animatedRegion(*host.window(), m_objects);
    }
    if (m_animatedSinceFrame) {
        m_animatedSinceFrame =
            m_animatedNow ? std::optional(m_animatedSinceFrame->unionWith(*m_animatedNow)) : std::nullopt;
    }
    m_damage = std::nullopt;
    // An animation that ended since the last frame leaves that frame part-way: its end state
    // is drawn at once, without waiting for an event.
    if (changed || eventCame || first || (wasAnimating && !m_animating)) {
        return true;
    }
    if (!m_animating || pf::MainLoop::shared().now() - m_lastFrame < m_animationStep) {
        return false;
    }
    if (m_animatedSinceFrame && m_lastAnimated) {
        m_damage = m_animatedSinceFrame->unionWith(*m_lastAnimated);
    }
    return true;
}

}  // namespace demo_host
