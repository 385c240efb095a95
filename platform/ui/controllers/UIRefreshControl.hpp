// The spinner above a list that the user pulls down to reload: a subview of the list's scroll
// view. beginRefreshing and endRefreshing set the state in code and send no event; the user's
// pull sends valueChanged: a drag of the list let go with its content pulled down past its top
// by at least the control's height starts refreshing (when enabled and not refreshing yet).
// How far a pull has gone is read from the control's frame: its origin moves above zero
// (negative y) as the list is pulled. Main thread.
#pragma once

#include "platform/ui/core/UIControl.hpp"

namespace pf {

class UIRefreshControl : public UIControl {
public:
    explicit UIRefreshControl(const Rect& frame = Rect{0, 0, 375, 60}) : UIControl(frame) {}

    bool isRefreshing() const { return m_refreshing; }
    void beginRefreshing() { m_refreshing = true; }
    void endRefreshing() { m_refreshing = false; }

    void scrollViewReleased(CGFloat pull) override {
        if (pull < frame().height() || !isEnabled() || m_refreshing) {
            return;
        }
        beginRefreshing();
        sendActions(UIControlEvents::valueChanged);
    }

private:
    bool m_refreshing = false;
};

}  // namespace pf
