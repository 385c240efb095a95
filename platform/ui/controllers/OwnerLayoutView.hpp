// The own view of a container controller: each layout pass first lets the controller place
// the views it manages (bars, the shown child's view, pages), then lays out as any view.
// The controller is held weakly; once it is gone only the plain layout runs. Main thread.
#pragma once

#include <memory>

#include "platform/ui/core/UIView.hpp"

namespace pf {

template <class Owner>
class OwnerLayoutView : public UIView {
public:
    OwnerLayoutView(const Rect& frame, const std::shared_ptr<Owner>& owner) : UIView(frame), m_owner(owner) {}

    void layoutSubviews() override {
        if (auto owner = m_owner.lock()) {
            layoutOwner(*owner);
        }
        UIView::layoutSubviews();
    }

protected:
    // Places the controller's views inside this one.
    virtual void layoutOwner(Owner& owner) = 0;

private:
    std::weak_ptr<Owner> m_owner;
};

}  // namespace pf
