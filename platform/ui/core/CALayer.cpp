/*
 * Keeps a layer's geometry, tree links, recorded animations and pending display consistent. The
 * frame is not stored: it is derived from position, bounds size and transform, and setting it
 * writes back to position and size. Marking for display posts one piece of main-loop work, which
 * ends in display() and from there in the owning view or the delegate.
 */
#include "platform/ui/core/CALayer.hpp"

#include <algorithm>

#include "platform/ui/core/UIView.hpp"

namespace pf {

double CACurrentMediaTime() {
    return MainLoop::shared().now();
}

CALayer::~CALayer() {
    m_displayWork.cancel();
}

Rect CALayer::frame() const {
    const Size s = m_bounds.size;
    if (m_transform.isIdentity()) {
        return {m_position.x - s.width / 2, m_position.y - s.height / 2, s.width, s.height};
    }
    // The rectangle is transformed about its centre, which is the anchor, and only then moved to
    // the position.
    return Rect{-s.width / 2, -s.height / 2, s.width, s.height}
        .applying(m_transform)
        .offsetBy(m_position.x, m_position.y);
}

void CALayer::setFrame(const Rect& frame) {
    const Rect f = frame.standardized();
    Size size = f.size;
    const AffineTransform& t = m_transform;
    // Undoes a pure scale so that frame() gives back the size that was set: a frame 100 wide under
    // a scale of 2 stores bounds 50 wide.
    if (!t.isIdentity() && t.b == 0 && t.c == 0 && t.a != 0 && t.d != 0) {
        size = {size.width / std::abs(t.a), size.height / std::abs(t.d)};
    }
    m_position = f.mid();
    m_bounds.size = size;
}

void CALayer::setMask(std::shared_ptr<CALayer> mask) {
    m_mask = std::move(mask);
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) {
    insertSublayer(layer, m_sublayers.size());
}

void CALayer::insertSublayer(const std::shared_ptr<CALayer>& layer, std::size_t index) {
    if (!layer || layer.get() == this) {
        return;
    }
    // The argument may refer to an element of a sublayer list, which the removal erases; the copy
    // keeps the layer alive and reachable.
    auto keep = layer;
    keep->removeFromSuperlayer();
    // Clamped after the removal, which may have shortened this very list: adding the last of three
    // sublayers again asks for index 3 and gets 2.
    index = std::min(index, m_sublayers.size());
    m_sublayers.insert(m_sublayers.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->m_superlayer = weak_from_this();
}

void CALayer::removeFromSuperlayer() {
    auto parent = m_superlayer.lock();
    m_superlayer.reset();
    if (!parent) {
        return;
    }
    auto& list = parent->m_sublayers;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& l) { return l.get() == this; }),
               list.end());
}

void CALayer::add(const CABasicAnimation& animation, const std::string& key) {
    if (!key.empty()) {
        for (auto& [k, a] : m_animations) {
            if (k == key) {
                a = animation;
                return;
            }
        }
    }
    m_animations.emplace_back(key, animation);
}

std::optional<CABasicAnimation> CALayer::animation(const std::string& key) const {
    for (const auto& [k, a] : m_animations) {
        // Unnamed animations cannot be looked up, as several may share the empty key.
        if (k == key && !key.empty()) {
            return a;
        }
    }
    return std::nullopt;
}

std::vector<std::string> CALayer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& entry : m_animations) {
        if (!entry.first.empty()) {
            keys.push_back(entry.first);
        }
    }
    return keys;
}

// An empty key removes all the unnamed animations at once.
void CALayer::removeAnimation(const std::string& key) {
    m_animations.erase(std::remove_if(m_animations.begin(), m_animations.end(),
                                      [&](const auto& e) { return e.first == key; }),
                       m_animations.end());
}

void CALayer::removeAllAnimations() {
    m_animations.clear();
}

void CALayer::setNeedsDisplay() {
    ++m_setNeedsDisplayCount;
    if (m_needsDisplay) {
        return;
    }
    m_needsDisplay = true;
    if (weak_from_this().expired()) {
        return;  // not owned by a shared_ptr: displays only when asked
    }
    // At most one display is pending (m_displayWork), and the destructor cancels it, so the
    // work can name the layer itself: a closure that small is stored without allocating.
    m_displayWork = postAfter(0, [this] {
        // The lock also keeps the layer alive until its display returns, even if drawing drops the
        // last other owner.
        if (auto layer = weak_from_this().lock()) {
            layer->displayIfNeeded();
        }
    });
}

void CALayer::displayIfNeeded() {
    if (!m_needsDisplay) {
        return;
    }
    // Flag and pending work are cleared before drawing, so a setNeedsDisplay made while drawing
    // marks the layer again and posts new work that is not cancelled here.
    m_needsDisplay = false;
    m_displayWork.cancel();
    display();
}

void CALayer::display() {
    ++m_displayCount;
    // The owning view comes first; the delegate is asked only when the layer backs no view.
    if (m_owningView != nullptr) {
        m_owningView->display(*this);
    } else if (auto delegate = m_delegate.lock()) {
        delegate->display(*this);
    }
}

}  // namespace pf
