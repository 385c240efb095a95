// What a controller shows in the navigation bar while it is on top: its title, bar buttons on
// either side, the back button shown by the controller above it, the large-title mode and a
// search controller. In the lists of bar buttons the first item is the outermost (for the
// right side, the rightmost). Owned by its controller; main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/controllers/ControllerEnums.hpp"

namespace pf {

class UIBarButtonItem;
class UISearchController;
class UIView;

class UINavigationItem {
public:
    explicit UINavigationItem(std::optional<std::string> title = std::nullopt) : title(std::move(title)) {}

    std::optional<std::string> title;
    std::shared_ptr<UIView> titleView;
    std::vector<std::shared_ptr<UIBarButtonItem>> leftBarButtonItems;
    std::vector<std::shared_ptr<UIBarButtonItem>> rightBarButtonItems;
    std::shared_ptr<UIBarButtonItem> backBarButtonItem;
    bool hidesBackButton = false;
    UILargeTitleDisplayMode largeTitleDisplayMode = UILargeTitleDisplayMode::automatic;
    std::shared_ptr<UISearchController> searchController;
    bool hidesSearchBarWhenScrolling = true;

    // The first item of the list; setting replaces the list with that one item (none empties it).
    std::shared_ptr<UIBarButtonItem> leftBarButtonItem() const {
        return leftBarButtonItems.empty() ? nullptr : leftBarButtonItems.front();
    }
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated = false);
    std::shared_ptr<UIBarButtonItem> rightBarButtonItem() const {
        return rightBarButtonItems.empty() ? nullptr : rightBarButtonItems.front();
    }
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated = false);
};

}  // namespace pf
