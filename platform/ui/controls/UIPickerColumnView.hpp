// The turning part of one wheel of a picker view: a scroll view laid over the wheel's column
// whose content offset is how far the wheel has turned (row r rests under the selection band
// at offset r × the row height). It shows nothing itself: the picker places the row views from
// its offset, so the rows follow the wheel while it is dragged, coasts and settles.
//
// It takes the person's input through the window's event path, as the phone's wheel does:
// - a drag turns the wheel (the window hands vertical drags to the innermost scroll view, so
//   a wheel inside a list turns rather than the list); let go, it coasts on the main loop's
//   clock towards the row nearest to where it would stop, and lands on it;
// - a finger on a wheel that coasts stops it, and it settles on the nearest row;
// - a tap on a row shown above or below the selection turns the wheel to that row;
// - each notch of the mouse wheel (one wheel event) moves it one row; at either end the
//   notch goes on to what lies behind the picker.
// Taps and notches turn the wheel over kSettleDuration on the clock. Once the wheel is at
// rest on a row it tells the picker, which selects the row and tells its delegate when the
// row is a new one.
//
// The picker makes one per component (UIPickerView::columnView) and owns it through its view
// tree; the column knows the picker weakly and is its own scroll delegate. Main thread.
#pragma once

#include <memory>

#include "platform/runtime/MainLoop.hpp"
#include "platform/ui/core/UIScrollView.hpp"
#include "platform/ui/core/UIScrollViewDelegate.hpp"

namespace pf {

class UIPickerView;

class UIPickerColumnView : public UIScrollView, public UIScrollViewDelegate {
public:
    // How long a tap's or a notch's turn and the settling on a row take (seconds).
    static constexpr double kSettleDuration = 0.2;

    UIPickerColumnView(const std::shared_ptr<UIPickerView>& picker, long component);

    long component() const { return m_component; }
    long numberOfRows() const { return m_rows; }
    CGFloat rowHeight() const { return m_rowHeight; }
    // How far the wheel has turned, in rows: whole at rest, a fraction while it turns.
    double position() const;
    // The row the wheel rests on or is settling towards (the nearest one while dragged).
    long targetRow() const;
    // Dragged, coasting, or turning to a row after a tap or a notch.
    bool isTurning() const;

    // Called by the picker at layout: the column's frame over the picker, its row count and
    // row height, and the row it should show when it is not turning. Sends nothing.
    void configure(const Rect& frame, long rows, CGFloat rowHeight, long restingRow);
    // Stops any turn and puts the wheel on `row` at once; sends nothing (a selection in code).
    void rest(long row);

    // --- input ---
    std::shared_ptr<UIView> hitTest(Point point) override;
    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void touchesCancelled(const TouchSet& touches) override;
    bool userScrollWheel(Point delta) override;
    // Tap recognisers of the views around the wheel do not take its taps, as with controls.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
    void layoutSubviews() override {}

    // --- its own scroll delegate ---
    void scrollViewDidScroll(UIScrollView&) override;
    void scrollViewWillBeginDragging(UIScrollView&) override;
    void scrollViewWillEndDragging(UIScrollView&, Point velocity, Point& targetContentOffset) override;
    void scrollViewDidEndDragging(UIScrollView&, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(UIScrollView&) override;

private:
    CGFloat offsetOfRow(long row) const { return static_cast<CGFloat>(row) * m_rowHeight; }
    long clampRow(long row) const;
    long nearestRow() const;
    // Turns the wheel to `row` over kSettleDuration, then comes to rest.
    void turnTo(long row);
    void turnStep(double fromY, double toY, double startTime);
    // Lands on the nearest row: at once when the wheel is on one, else by a short turn.
    void settle();
    void comeToRest();
    void setOffsetQuietly(CGFloat y);

    std::weak_ptr<UIPickerView> m_picker;
    long m_component;
    long m_rows = 0;
    CGFloat m_rowHeight = 32;
    bool m_quiet = false;
    bool m_tapSelects = false;
    long m_turnTarget = -1;
    Cancellable m_turn;
};

}  // namespace pf
