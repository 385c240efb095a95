#include "platform/ui/core/TouchDelivery.hpp"

#include "platform/runtime/Error.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/ui/core/UIGestureRecognizer.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

std::shared_ptr<UIView> TouchDelivery::deliver(const std::shared_ptr<UIView>& root,
                                               const std::vector<Point>& points, End end, double step) {
    if (!root || points.empty()) {
        fatal("a touch sequence needs a root view and at least one point");
    }
    auto hit = root->hitTest(points.front());
    if (!hit) {
        return nullptr;
    }
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers;
    for (auto v = hit; v; v = v->superview()) {
        for (const auto& r : v->gestureRecognizers()) {
            if (r->isEnabled()) {
                recognizers.push_back(r);
            }
        }
    }
    auto touch = std::make_shared<UITouch>();
    touch->setView(hit);
    const TouchSet touches{touch};
    const double t0 = MainLoop::shared().now();
    bool viewActive = true;

    auto takesOver = [&] {
        for (const auto& r : recognizers) {
            const auto s = r->state();
            if (r->cancelsTouchesInView() &&
                (s == UIGestureRecognizerState::began || s == UIGestureRecognizerState::changed ||
                 s == UIGestureRecognizerState::ended)) {
                return true;
            }
        }
        return false;
    };
    auto live = [](const std::shared_ptr<UIGestureRecognizer>& r) {
        const auto s = r->state();
        return s == UIGestureRecognizerState::possible || s == UIGestureRecognizerState::began ||
               s == UIGestureRecognizerState::changed;
    };

    touch->update(UITouch::Phase::began, points.front(), t0);
    for (const auto& r : recognizers) {
        r->touchesBegan(touch);
    }
    hit->touchesBegan(touches);

    for (std::size_t i = 1; i < points.size(); ++i) {
        touch->update(UITouch::Phase::moved, points[i], t0 + static_cast<double>(i) * step);
        for (const auto& r : recognizers) {
            if (live(r)) {
                r->touchesMoved(touch);
            }
        }
        if (viewActive && takesOver()) {
            viewActive = false;
            hit->touchesCancelled(touches);
        }
        if (viewActive) {
            hit->touchesMoved(touches);
        }
    }

    const double tEnd = t0 + static_cast<double>(points.size() - 1) * step;
    touch->update(end == End::ended ? UITouch::Phase::ended : UITouch::Phase::cancelled, points.back(), tEnd);
    for (const auto& r : recognizers) {
        if (live(r)) {
            if (end == End::ended) {
                r->touchesEnded(touch);
            } else {
                r->touchesCancelled(touch);
            }
        }
    }
    if (viewActive && takesOver()) {
        viewActive = false;
        hit->touchesCancelled(touches);
    }
    if (viewActive) {
        if (end == End::ended) {
            hit->touchesEnded(touches);
        } else {
            hit->touchesCancelled(touches);
        }
    }
    for (const auto& r : recognizers) {
        r->reset();
    }
    return hit;
}

}  // namespace pf
