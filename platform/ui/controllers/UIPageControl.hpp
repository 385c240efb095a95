// The row of dots under paged content: how many pages there are and which one shows, with
// the tints of the dots. `currentPage` stays within [0, numberOfPages − 1] (0 without pages).
// With `hidesForSinglePage` a control of one page or none shows no dots. Setting the page in
// code sends nothing; a person's tap on the left half of the control goes back one page, on
// the right half forward one, and sends valueChanged when the page changed (before the
// touch-up event). Main thread.
#pragma once

#include <optional>

#include "platform/gfx/UIColor.hpp"
#include "platform/ui/core/UIControl.hpp"

namespace pf {

class UIPageControl : public UIControl {
public:
    explicit UIPageControl(const Rect& frame = Rect{0, 0, 120, 37}) : UIControl(frame) {}

    long numberOfPages() const { return m_numberOfPages; }
    // A negative count is taken as 0.
    void setNumberOfPages(long pages);
    long currentPage() const { return m_currentPage; }
    void setCurrentPage(long page);
    bool hidesForSinglePage = false;
    std::optional<UIColor> pageIndicatorTintColor;
    std::optional<UIColor> currentPageIndicatorTintColor;

    // Whether dots are drawn (false with hidesForSinglePage and at most one page).
    bool showsIndicators() const { return !(hidesForSinglePage && m_numberOfPages <= 1); }

protected:
    void endTracking(const UITouch* touch) override;

private:
    long m_numberOfPages = 0;
    long m_currentPage = 0;
};

}  // namespace pf
