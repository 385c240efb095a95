// One side of a layout constraint: a view, a layout guide, or nothing (a constant). Held
// weakly: a constraint never keeps its items alive. Plain value; main thread.
#pragma once

#include <memory>

namespace pf {

class UIView;
class UILayoutGuide;

class NSLayoutItem {
public:
    NSLayoutItem() = default;
    NSLayoutItem(std::nullptr_t) {}
    template <class V>
    requires std::is_convertible_v<V*, UIView*> NSLayoutItem(const std::shared_ptr<V>& view)
        : m_view(std::shared_ptr<UIView>(view)), m_isView(view != nullptr) {}
    NSLayoutItem(const std::shared_ptr<UILayoutGuide>& guide) : m_guide(guide), m_isGuide(guide != nullptr) {}

    // The view, when the item is a live view.
    std::shared_ptr<UIView> view() const { return m_view.lock(); }
    // The guide, when the item is a live layout guide.
    std::shared_ptr<UILayoutGuide> guide() const { return m_guide.lock(); }
    // True when the item names no object at all (a constant-only side).
    bool isNone() const { return !m_isView && !m_isGuide; }
    // True when the item is `view` (compared by identity).
    bool is(const UIView* view) const;
    bool is(const UILayoutGuide* guide) const;

private:
    std::weak_ptr<UIView> m_view;
    std::weak_ptr<UILayoutGuide> m_guide;
    bool m_isView = false;
    bool m_isGuide = false;
};

}  // namespace pf
