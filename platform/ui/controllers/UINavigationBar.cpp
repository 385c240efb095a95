#include "platform/ui/controllers/UINavigationBar.hpp"

namespace pf {

std::optional<UIImage> UINavigationBar::backgroundImage(UIBarMetrics metrics) const {
    auto found = m_backgroundImages.find(metrics);
    if (found == m_backgroundImages.end()) {
        return std::nullopt;
    }
    return found->second;
}

void UINavigationBar::setBackgroundImage(std::optional<UIImage> image, UIBarMetrics metrics) {
    if (image) {
        m_backgroundImages.insert_or_assign(metrics, std::move(*image));
    } else {
        m_backgroundImages.erase(metrics);
    }
}

}  // namespace pf
