/*
 * Turns taps and drags given in a view's coordinates into one touch sequence for TouchDelivery.
 * Both tap forms and the drag end in simulateTouch, which finds the topmost ancestor and converts
 * the points before delivering them.
 */
#include "platform/testkit/ui/TouchDriver.hpp"

namespace pf::test {

std::shared_ptr<UIView> simulateTouch(const std::shared_ptr<UIView>& view, const std::vector<Point>& points,
                                      TouchEnd end) {
    std::shared_ptr<UIView> root = view;
    // Delivery starts from the top of the hierarchy, so a view in front of the given one can take
    // the touch.
    while (auto parent = root->superview()) {
        root = parent;
    }
    std::vector<Point> rootPoints;
    rootPoints.reserve(points.size());
    for (const Point& p : points) {
        rootPoints.push_back(view->convert(p, nullptr));
    }
    return TouchDelivery::deliver(
        root, rootPoints, end == TouchEnd::ended ? TouchDelivery::End::ended : TouchDelivery::End::cancelled);
}

std::shared_ptr<UIView> tap(const std::shared_ptr<UIView>& view, Point point) {
    return simulateTouch(view, {point}, TouchEnd::ended);
}

std::shared_ptr<UIView> tap(const std::shared_ptr<UIView>& view) {
    const Rect& b = view->bounds();
    return tap(view, Point{b.midX(), b.midY()});
}

void doubleTap(const std::shared_ptr<UIView>& view) {
    tap(view);
    tap(view);
}

std::shared_ptr<UIView> drag(const std::shared_ptr<UIView>& view, Point from, Point translation, int steps) {
    std::vector<Point> points{from};
    for (int i = 1; i <= steps; ++i) {
        // The cast avoids integer division, which would give 0 until the last step. With 5 steps
        // and a translation of 10, the moves land at 2, 4, 6, 8 and 10.
        const double f = static_cast<double>(i) / steps;
        points.push_back({from.x + translation.x * f, from.y + translation.y * f});
    }
    return simulateTouch(view, points, TouchEnd::ended);
}

}  // namespace pf::test
