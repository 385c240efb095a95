/*
 * Runs one finger's touch through a view tree, from the hit test to the final reset of the
 * recognisers. A sequence gathers the enabled recognisers from the touched view outwards once, at
 * the start, and shares one touch object among them and the view. At each step the touch is
 * updated first, then the live recognisers hear it, and only then is it settled whether the view
 * still gets it. Ending, cancelling and being taken over all close the sequence, after which
 * further steps do nothing.
 */
#include "platform/ui/core/TouchDelivery.hpp"

#include "platform/runtime/Error.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/ui/core/UIGestureRecognizer.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

namespace {

// A recogniser in another state has finished with this touch and hears no more of it until the
// next sequence.
bool isLive(const UIGestureRecognizer& r) {
    const auto s = r.state();
    return s == UIGestureRecognizerState::possible || s == UIGestureRecognizerState::began ||
           s == UIGestureRecognizerState::changed;
}

}  // namespace

std::unique_ptr<TouchDelivery::Sequence> TouchDelivery::Sequence::begin(const std::shared_ptr<UIView>& root,
                                                                        Point point, double time) {
    precondition(root != nullptr, "a touch sequence needs a root view");
    auto hit = root->hitTest(point);
    if (!hit) {
        return nullptr;
    }
    std::unique_ptr<Sequence> sequence(new Sequence());
    sequence->m_hit = hit;
    // Walking up from the touched view puts its own recognisers before those of its ancestors, and
    // that order holds for every later step.
    for (auto v = hit; v; v = v->superview()) {
        for (const auto& r : v->gestureRecognizers()) {
            if (r->isEnabled()) {
                sequence->m_recognizers.push_back(r);
            }
        }
    }
    sequence->m_touch = std::make_shared<UITouch>();
    sequence->m_touch->setView(hit);
    sequence->m_touch->update(UITouch::Phase::began, point, time);
    for (const auto& r : sequence->m_recognizers) {
        r->touchesBegan(sequence->m_touch);
    }
    hit->touchesBegan({sequence->m_touch});
    return sequence;
}

// The ended state counts too: a recogniser that recognises in one go may never be seen in began or
// changed. The states must be read before finish() resets the recognisers.
bool TouchDelivery::Sequence::recognizerTakesOver() const {
    for (const auto& r : m_recognizers) {
        const auto s = r->state();
        if (r->cancelsTouchesInView() &&
            (s == UIGestureRecognizerState::began || s == UIGestureRecognizerState::changed ||
             s == UIGestureRecognizerState::ended)) {
            return true;
        }
    }
    return false;
}

void TouchDelivery::Sequence::move(Point point, double time) {
    if (m_finished) {
        return;
    }
    m_touch->update(UITouch::Phase::moved, point, time);
    for (const auto& r : m_recognizers) {
        if (isLive(*r)) {
            r->touchesMoved(m_touch);
        }
    }
    // Checked after the recognisers have had the move, so the very move that makes one begin
    // reaches the view as a cancel. Clearing the flag first keeps the view from hearing a second
    // cancel.
    if (m_viewActive && recognizerTakesOver()) {
        m_viewActive = false;
        m_hit->touchesCancelled({m_touch});
    }
    if (m_viewActive) {
        m_hit->touchesMoved({m_touch});
    }
}

void TouchDelivery::Sequence::end(End end, Point point, double time) {
    if (m_finished) {
        return;
    }
    m_touch->update(end == End::ended ? UITouch::Phase::ended : UITouch::Phase::cancelled, point, time);
    for (const auto& r : m_recognizers) {
        if (isLive(*r)) {
            if (end == End::ended) {
                r->touchesEnded(m_touch);
            } else {
                r->touchesCancelled(m_touch);
            }
        }
    }
    if (m_viewActive && recognizerTakesOver()) {
        m_viewActive = false;
        m_hit->touchesCancelled({m_touch});
    }
    if (m_viewActive) {
        if (end == End::ended) {
            m_hit->touchesEnded({m_touch});
        } else {
            m_hit->touchesCancelled({m_touch});
        }
    }
    finish();
}

void TouchDelivery::Sequence::takeOver(double time) {
    if (m_finished) {
        return;
    }
    m_touch->update(UITouch::Phase::cancelled, m_touch->location(nullptr), time);
    for (const auto& r : m_recognizers) {
        if (isLive(*r)) {
            r->touchesCancelled(m_touch);
        }
    }
    if (m_viewActive) {
        m_viewActive = false;
        m_hit->touchesCancelled({m_touch});
    }
    finish();
}

// A yes is remembered and answers all later calls without asking the delegates again. A delegate
// that gives no answer, or false, passes the question to the next live recogniser.
bool TouchDelivery::Sequence::recognizerPrecedes(UIScrollView& scrollView, Point translation) {
    if (m_kept) {
        return true;
    }
    if (m_finished) {
        return false;
    }
    for (const auto& r : m_recognizers) {
        if (auto d = r->delegate(); d && isLive(*r)) {
            if (auto answer = d->gestureRecognizerShouldPrecedeScrollView(*r, scrollView, translation);
                answer && *answer) {
                m_kept = true;
                return true;
            }
        }
    }
    return false;
}

void TouchDelivery::Sequence::finish() {
    // Set before the resets, so a call that comes back into the sequence from one of them does
    // nothing.
    m_finished = true;
    for (const auto& r : m_recognizers) {
        r->reset();
    }
}

std::shared_ptr<UIView> TouchDelivery::deliver(const std::shared_ptr<UIView>& root,
                                               const std::vector<Point>& points, End end, double step) {
    if (!root || points.empty()) {
        fatal("a touch sequence needs a root view and at least one point");
    }
    const double t0 = MainLoop::shared().now();
    auto sequence = Sequence::begin(root, points.front(), t0);
    if (!sequence) {
        return nullptr;
    }
    for (std::size_t i = 1; i < points.size(); ++i) {
        sequence->move(points[i], t0 + static_cast<double>(i) * step);
    }
    // The last point arrives twice at the same time, as a move and then as the end: three points
    // give moves at t0 + step and t0 + 2 * step, and the end at t0 + 2 * step. A single point
    // gives no move and ends at t0.
    sequence->end(end, points.back(), t0 + static_cast<double>(points.size() - 1) * step);
    return sequence->view();
}

}  // namespace pf
