#include "platform/ui/controllers/UIPageControl.hpp"

#include <algorithm>

namespace pf {

void UIPageControl::setNumberOfPages(long pages) {
    m_numberOfPages = std::max(0L, pages);
    setCurrentPage(m_currentPage);
}

void UIPageControl::setCurrentPage(long page) {
    m_currentPage = std::clamp(page, 0L, std::max(0L, m_numberOfPages - 1));
}

}  // namespace pf
