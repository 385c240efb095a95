// The actions a row shows when swiped: a list of contextual actions, and whether a full swipe
// runs the first. Plain data owned through std::shared_ptr; main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/UIColor.hpp"

namespace pf {

class UIView;

class UIContextualAction {
public:
    enum class Style : int { normal = 0, destructive = 1 };
    // Runs when the action is chosen; the handler reports whether it did its work.
    using Handler = std::function<void(UIContextualAction& action, UIView& sourceView,
                                       std::function<void(bool)> completion)>;

    UIContextualAction(Style style, std::optional<std::string> title, Handler handler)
        : style(style), title(std::move(title)), handler(std::move(handler)) {}

    Style style;
    std::optional<std::string> title;
    Handler handler;
    std::optional<UIColor> backgroundColor;
};

class UISwipeActionsConfiguration {
public:
    explicit UISwipeActionsConfiguration(std::vector<std::shared_ptr<UIContextualAction>> actions = {})
        : actions(std::move(actions)) {}

    std::vector<std::shared_ptr<UIContextualAction>> actions;
    bool performsFirstActionWithFullSwipe = true;
};

}  // namespace pf
