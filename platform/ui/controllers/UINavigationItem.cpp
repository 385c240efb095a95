/*
 * Both setters take the item by value, so an item already in the list survives the clear and can
 * be put back; the animated flag is ignored.
 */
#include "platform/ui/controllers/UINavigationItem.hpp"

#include "platform/ui/controllers/UIBarButtonItem.hpp"

namespace pf {

void UINavigationItem::setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool) {
    leftBarButtonItems.clear();
    if (item) {
        leftBarButtonItems.push_back(std::move(item));
    }
}

void UINavigationItem::setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool) {
    rightBarButtonItems.clear();
    if (item) {
        rightBarButtonItems.push_back(std::move(item));
    }
}

}  // namespace pf
