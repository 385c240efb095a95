// One finger on the screen during a touch sequence: where it is, where it was, when, in which
// phase, on which view. Made by the touch delivery; the view and window are weak. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/geom/Geometry.hpp"

namespace pf {

class UIView;
class UIWindow;

class UITouch {
public:
    enum class Phase { began = 0, moved = 1, stationary = 2, ended = 3, cancelled = 4 };

    // The touch's location in `view`'s coordinates; nullptr means the root of the touched
    // tree (the window). Locations are kept in root coordinates.
    Point location(const UIView* view) const;
    Point previousLocation(const UIView* view) const;

    Phase phase() const { return m_phase; }
    double timestamp() const { return m_timestamp; }
    int tapCount() const { return m_tapCount; }
    std::shared_ptr<UIView> view() const { return m_view.lock(); }

    // --- set by the touch delivery ---
    void setView(const std::shared_ptr<UIView>& view) { m_view = view; }
    // `point` is in the coordinates of `root`, the top of the touched tree.
    void update(Phase phase, Point point, double timestamp);
    void setTapCount(int count) { m_tapCount = count; }

private:
    Point convertFromRoot(Point p, const UIView* view) const;

    std::weak_ptr<UIView> m_view;
    bool m_hasLocation = false;
    Point m_location;
    Point m_previousLocation;
    double m_timestamp = 0;
    Phase m_phase = Phase::began;
    int m_tapCount = 1;
};

using TouchSet = std::vector<std::shared_ptr<UITouch>>;

}  // namespace pf
