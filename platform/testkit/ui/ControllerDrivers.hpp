// The user's hand on controllers in tests: a tap on a bar button, an alert action, the search
// field, a page swipe, a pull to refresh, a tap outside a popover. Each does what the user's
// gesture does, in the order the platform does it. Main thread.
//
// Header-only, so that test executables link them with the controllers they test.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/runtime/Error.hpp"
#include "platform/ui/controllers/UIAlertController.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UIPageViewController.hpp"
#include "platform/ui/controllers/UIPopoverPresentationController.hpp"
#include "platform/ui/controllers/UIRefreshControl.hpp"
#include "platform/ui/controllers/UISearchController.hpp"
#include "platform/ui/controllers/UIViewControllerTransitionCoordinator.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf::test {

// Sends the item's action; false (nothing done) while it is disabled or has nothing to call.
inline bool tapBarButtonItem(const std::shared_ptr<UIBarButtonItem>& item) {
    return item->sendAction();
}

// Taps the action: the alert is dismissed (animated), then the handler runs. False (nothing
// done) for a disabled action. An index outside the actions is a programming error.
inline bool tapAlertAction(const std::shared_ptr<UIAlertController>& alert, std::size_t index) {
    return alert->userTapAction(index);
}

// The same for the first action titled `title`; an alert without one is a programming error.
inline bool tapAlertAction(const std::shared_ptr<UIAlertController>& alert, const std::string& title) {
    const auto& actions = alert->actions();
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (actions[i]->title() == title) {
            return tapAlertAction(alert, i);
        }
    }
    fatal("tapAlertAction: no action titled \"" + title + "\"");
}

// The user types into the search field: the text changes, the bar's delegate and the results
// updater are told.
inline void typeSearchText(const std::shared_ptr<UISearchController>& search, const std::string& text) {
    search->searchBar()->userDidChangeText(text);
}

// The user taps into the search field: the search becomes active.
inline void activateSearch(const std::shared_ptr<UISearchController>& search) {
    if (auto delegate = search->searchBar()->delegate()) {
        delegate->searchBarTextDidBeginEditing(*search->searchBar());
    }
    search->setActive(true);
}

// The user taps Cancel.
inline void cancelSearch(const std::shared_ptr<UISearchController>& search) {
    search->cancelSearch();
}

// A swipe towards the next (forward) or previous page; see UIPageViewController::userSwipe.
inline bool swipePage(const std::shared_ptr<UIPageViewController>& pages,
                      UIPageViewControllerNavigationDirection direction, bool complete = true) {
    return pages->userSwipe(direction, complete);
}

// The list is pulled far enough, as a drag of it past the control does (see
// UIRefreshControl::scrollViewReleased): the control starts refreshing and sends valueChanged.
// False (nothing done) while it is disabled or already refreshing.
inline bool pullToRefresh(const std::shared_ptr<UIRefreshControl>& control) {
    if (!control->isEnabled() || control->isRefreshing()) {
        return false;
    }
    control->beginRefreshing();
    control->sendActions(UIControlEvents::valueChanged);
    return true;
}

// The user taps outside the popover that presents `presented`: unless the delegate refuses, the
// popover is dismissed (animated) and, when the dismissal ends, the delegate hears of it.
// False when the controller is not presented in a popover or the delegate refused.
inline bool tapOutsidePopover(const std::shared_ptr<UIViewController>& presented) {
    auto popover = presented->popoverPresentationController();
    return popover && popover->userTapOutside();
}

// The device turns: the window's root controller hears viewWillTransition with the new size
// (and forwards it to its children), the window and the root view take the size, then the
// animations added to the coordinator run in one recorded block whose completions follow on the
// main loop.
inline void rotateWindow(UIWindow& window, Size size) {
    auto coordinator = std::make_shared<UIViewControllerTransitionCoordinator>();
    auto root = window.rootViewController();
    if (root) {
        root->viewWillTransition(size, coordinator);
    }
    window.setFrame(Rect{window.frame().origin, size});
    if (root && root->isViewLoaded()) {
        root->view()->setFrame(window.bounds());
    }
    coordinator->run();
}

}  // namespace pf::test
