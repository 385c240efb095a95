/*
 * Cancels a load at most once and turns its unit counts into a fraction.
 */
#include "platform/components/ImageTask.hpp"

#include <algorithm>

namespace pf {

void ImageTask::cancel() {
    if (m_cancelled || m_completed) {
        return;
    }
    m_cancelled = true;
    // Moving the operation out leaves m_operation empty before cancel() runs, so the task no
    // longer holds it.
    if (auto operation = std::move(m_operation)) {
        operation->cancel();
    }
}

double ImageTask::fractionCompleted() const {
    if (m_totalUnits <= 0) {
        return 0;
    }
    return std::clamp(static_cast<double>(m_completedUnits) / static_cast<double>(m_totalUnits), 0.0, 1.0);
}

}  // namespace pf
