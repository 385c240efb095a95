// A rectangle that takes part in layout without being a view: the top and bottom layout
// guides of a controller's view (below the status bar, above the bottom bar). The owning view
// holds its guides; a guide knows its owner weakly. Its frame is set by whoever owns the
// guide's meaning (a view controller), in the owning view's coordinates. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/geom/Geometry.hpp"
#include "platform/ui/core/NSLayoutAnchor.hpp"

namespace pf {

class UILayoutGuide : public std::enable_shared_from_this<UILayoutGuide> {
public:
    std::shared_ptr<UIView> owningView() const { return m_owningView.lock(); }
    const Rect& layoutFrame() const { return m_layoutFrame; }
    void setLayoutFrame(const Rect& frame);
    std::string identifier;

    NSLayoutAnchor topAnchor();
    NSLayoutAnchor bottomAnchor();
    NSLayoutAnchor leadingAnchor();
    NSLayoutAnchor trailingAnchor();
    NSLayoutAnchor heightAnchor();
    NSLayoutAnchor widthAnchor();

private:
    friend class UIView;
    std::weak_ptr<UIView> m_owningView;
    Rect m_layoutFrame;
};

}  // namespace pf
