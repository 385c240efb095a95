#include "platform/ui/controllers/UIToolbar.hpp"

#include "platform/ui/controllers/UIBarButtonItem.hpp"

namespace pf {

void UIToolbar::setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool) {
    m_items = std::move(items);
}

}  // namespace pf
