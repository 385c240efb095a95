// Forward declarations of pf_ui_controllers' classes.
#pragma once

namespace pf {

// An incomplete type is enough for pointers, references and shared_ptr members. Code that derives
// from one of these classes, calls its methods or holds it by value needs the full header.
class UIViewController;
class UINavigationController;
class UINavigationControllerDelegate;
class UINavigationBar;
class UINavigationItem;
class UIBarButtonItem;
class UIToolbar;
class UITabBar;
class UITabBarController;
class UIStoryboard;
class UIStoryboardSegue;
class UIPopoverPresentationController;
class UIPopoverPresentationControllerDelegate;
class UIViewControllerAnimatedTransitioning;
class UIViewControllerInteractiveTransitioning;
class UIViewControllerTransitioningDelegate;
class UIViewControllerContextTransitioning;
class UIViewControllerTransitionCoordinator;
class UIAlertAction;
class UIAlertController;
class UISearchBar;
class UISearchBarDelegate;
class UISearchController;
class UISearchControllerDelegate;
class UISearchResultsUpdating;
class UIPageControl;
class UIPageViewController;
class UIPageViewControllerDataSource;
class UIPageViewControllerDelegate;
class UIRefreshControl;
class UITableViewController;
class UICollectionViewController;
// Keep the keyword the same as in the definition: some compilers warn when struct and class are
// mixed, and MSVC encodes the difference in linked names.
struct UIStoryboardPrototype;

}  // namespace pf
