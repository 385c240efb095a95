#include "platform/ui/controls/UIPickerColumnView.hpp"

#include <algorithm>
#include <cmath>

#include "platform/ui/controls/UIPickerView.hpp"
#include "platform/ui/core/UITapGestureRecognizer.hpp"
#include "platform/ui/core/UITouch.hpp"

namespace pf {

namespace {
// The frames of a turn: the wheel's offset is redrawn sixty times a second.
constexpr double kTurnFrame = 1.0 / 60.0;
// Offsets this close to a row's count as on it.
constexpr CGFloat kOnRow = 0.01;
}  // namespace

UIPickerColumnView::UIPickerColumnView(const std::shared_ptr<UIPickerView>& picker, long component)
    : m_picker(picker), m_component(component) {
    setBackgroundColor(std::nullopt);
    setOpaque(false);
    showsVerticalScrollIndicator = false;
    showsHorizontalScrollIndicator = false;
    // A wheel of one row still takes the vertical drags that land on it.
    alwaysBounceVertical = true;
    scrollsToTop = false;
    // A wheel slows down faster than a list: a flick carries it a few dozen rows at most.
    decelerationRate = kDecelerationRateFast;
}

double UIPickerColumnView::position() const {
    return m_rowHeight > 0 ? contentOffset().y / m_rowHeight : 0;
}

long UIPickerColumnView::clampRow(long row) const {
    return std::clamp(row, 0L, std::max(0L, m_rows - 1));
}

long UIPickerColumnView::nearestRow() const {
    return clampRow(std::lround(position()));
}

long UIPickerColumnView::targetRow() const {
    return m_turn.isPending() && m_turnTarget >= 0 ? m_turnTarget : nearestRow();
}

bool UIPickerColumnView::isTurning() const {
    return isDragging() || isDecelerating() || m_turn.isPending();
}

void UIPickerColumnView::setOffsetQuietly(CGFloat y) {
    m_quiet = true;
    setContentOffset({0, y});
    m_quiet = false;
}

void UIPickerColumnView::configure(const Rect& frame, long rows, CGFloat rowHeight, long restingRow) {
    m_quiet = true;
    setFrame(frame);
    m_quiet = false;
    m_rows = std::max(0L, rows);
    m_rowHeight = rowHeight > 0 ? rowHeight : UIPickerView::kDefaultRowHeight;
    setContentSize(
        {frame.size.width, static_cast<CGFloat>(std::max(0L, m_rows - 1)) * m_rowHeight + frame.size.height});
    if (!isTurning()) {
        setOffsetQuietly(offsetOfRow(clampRow(restingRow)));
    }
}

void UIPickerColumnView::rest(long row) {
    m_turn.cancel();
    m_turnTarget = -1;
    stopDecelerating();
    setOffsetQuietly(offsetOfRow(clampRow(row)));
}

// --- turning ---------------------------------------------------------------------------------

void UIPickerColumnView::turnTo(long row) {
    m_turn.cancel();
    m_turnTarget = clampRow(row);
    turnStep(contentOffset().y, offsetOfRow(m_turnTarget), MainLoop::shared().now());
}

// One frame of a turn: an ease-out over kSettleDuration, landing exactly on the row.
void UIPickerColumnView::turnStep(double fromY, double toY, double startTime) {
    const double t = std::clamp((MainLoop::shared().now() - startTime) / kSettleDuration, 0.0, 1.0);
    const double eased = 1 - std::pow(1 - t, 3);
    setContentOffset({0, fromY + (toY - fromY) * eased});
    if (t >= 1) {
        m_turnTarget = -1;
        comeToRest();
        return;
    }
    std::weak_ptr<UIResponder> weak = weak_from_this();
    m_turn = postAfter(kTurnFrame, [weak, fromY, toY, startTime] {
        if (auto me = std::static_pointer_cast<UIPickerColumnView>(weak.lock())) {
            me->turnStep(fromY, toY, startTime);
        }
    });
}

void UIPickerColumnView::settle() {
    const long row = nearestRow();
    if (std::abs(contentOffset().y - offsetOfRow(row)) <= kOnRow) {
        comeToRest();
    } else {
        turnTo(row);
    }
}

void UIPickerColumnView::comeToRest() {
    const long row = nearestRow();
    setOffsetQuietly(offsetOfRow(row));
    if (m_rows <= 0) {
        return;
    }
    if (auto picker = m_picker.lock()) {
        picker->columnDidRest(m_component, row);
    }
}

// --- input -----------------------------------------------------------------------------------

std::shared_ptr<UIView> UIPickerColumnView::hitTest(Point point) {
    // The wheel takes every touch over its column, whatever its rows are made of.
    if (isHidden() || !isUserInteractionEnabled() || !pointInside(point)) {
        return nullptr;
    }
    return std::static_pointer_cast<UIView>(shared_from_this());
}

void UIPickerColumnView::touchesBegan(const TouchSet&) {
    // A finger that stops a turning wheel only stops it; its lift picks no row.
    m_tapSelects = !m_turn.isPending() && !isDecelerating();
}

void UIPickerColumnView::touchesMoved(const TouchSet&) {}

void UIPickerColumnView::touchesEnded(const TouchSet& touches) {
    if (!m_tapSelects || touches.empty() || m_rows <= 0 || !isScrollEnabled()) {
        return;
    }
    m_tapSelects = false;
    // The row under the finger: the band's row sits in the middle of the column.
    const Point at = touches.front()->location(this);
    const CGFloat fromTop = at.y - bounds().origin.y;
    const CGFloat bandTop = bounds().size.height / 2 - m_rowHeight / 2;
    const long rows = static_cast<long>(std::floor((fromTop - bandTop) / m_rowHeight));
    const long current = targetRow();
    if (rows == 0 || std::abs(rows) > UIPickerView::kVisibleRowsAround) {
        return;
    }
    const long row = clampRow(current + rows);
    if (row != current) {
        turnTo(row);
    }
}

void UIPickerColumnView::touchesCancelled(const TouchSet&) {
    m_tapSelects = false;
}

bool UIPickerColumnView::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    return dynamic_cast<UITapGestureRecognizer*>(&recognizer) == nullptr || recognizer.view().get() == this;
}

bool UIPickerColumnView::userScrollWheel(Point delta) {
    if (!isScrollEnabled() || isDragging() || m_rows <= 0 || delta.y == 0 ||
        std::abs(delta.y) < std::abs(delta.x)) {
        return false;
    }
    const long current = targetRow();
    const long row = current + (delta.y > 0 ? 1 : -1);
    if (row < 0 || row >= m_rows) {
        return false;
    }
    stopDecelerating();
    turnTo(row);
    return true;
}

// --- its own scroll delegate -----------------------------------------------------------------

void UIPickerColumnView::scrollViewDidScroll(UIScrollView&) {
    if (m_quiet) {
        return;
    }
    if (auto picker = m_picker.lock()) {
        picker->setNeedsLayout();
    }
}

void UIPickerColumnView::scrollViewWillBeginDragging(UIScrollView&) {
    m_turn.cancel();
    m_turnTarget = -1;
    m_tapSelects = false;
}

void UIPickerColumnView::scrollViewWillEndDragging(UIScrollView&, Point velocity,
                                                   Point& targetContentOffset) {
    if (velocity.y == 0) {
        // Let go without speed: no coasting; the wheel settles on the nearest row.
        targetContentOffset = contentOffset();
        return;
    }
    // The wheel coasts to the row nearest to where it would have stopped.
    const long row = m_rowHeight > 0 ? clampRow(std::lround(targetContentOffset.y / m_rowHeight)) : 0;
    targetContentOffset = {0, offsetOfRow(row)};
}

void UIPickerColumnView::scrollViewDidEndDragging(UIScrollView&, bool willDecelerate) {
    if (!willDecelerate) {
        settle();
    }
}

void UIPickerColumnView::scrollViewDidEndDecelerating(UIScrollView&) {
    settle();
}

}  // namespace pf
