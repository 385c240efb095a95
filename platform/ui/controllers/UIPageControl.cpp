/*
 * Keeps the page index in range and turns a tap into a step of one page.
 */
#include "platform/ui/controllers/UIPageControl.hpp"

#include <algorithm>

#include "platform/ui/core/UITouch.hpp"

namespace pf {

void UIPageControl::setNumberOfPages(long pages) {
    m_numberOfPages = std::max(0L, pages);
    // Clamps again: on page 4 of 5, a cut to 3 pages moves to page 2.
    setCurrentPage(m_currentPage);
}

void UIPageControl::setCurrentPage(long page) {
    // The inner max keeps the upper bound at 0 without pages, as std::clamp needs ordered bounds.
    m_currentPage = std::clamp(page, 0L, std::max(0L, m_numberOfPages - 1));
}

void UIPageControl::endTracking(const UITouch* touch) {
    if (!touch || !showsIndicators()) {
        return;
    }
    const Point at = touch->location(this);
    if (!pointInside(at)) {
        return;
    }
    const long before = m_currentPage;
    setCurrentPage(m_currentPage + (at.x < bounds().midX() ? -1 : 1));
    // A left tap on page 0 is clamped back to 0 and sends nothing.
    if (m_currentPage != before) {
        sendActions(UIControlEvents::valueChanged);
    }
}

}  // namespace pf
