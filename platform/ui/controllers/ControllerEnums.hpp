// The enumerations of the controller layer: presentation and transition styles, the status
// bar's style, bar items, alerts, page views and navigation directions. Raw values follow the
// platform's. Plain values.
#pragma once

namespace pf {

enum class UIModalPresentationStyle : int {
    fullScreen = 0,
    pageSheet = 1,
    formSheet = 2,
    currentContext = 3,
    custom = 4,
    overFullScreen = 5,
    overCurrentContext = 6,
    popover = 7,
    none = -1,
};

enum class UIModalTransitionStyle : int {
    coverVertical = 0,
    flipHorizontal = 1,
    crossDissolve = 2,
    partialCurl = 3
};

enum class UIStatusBarStyle : int { default_ = 0, lightContent = 1, darkContent = 3 };

enum class UIBarButtonSystemItem : int {
    done = 0,
    cancel = 1,
    edit = 2,
    save = 3,
    add = 4,
    flexibleSpace = 5,
    fixedSpace = 6,
    stop = 14,
};

enum class UIBarButtonItemStyle : int { plain = 0, done = 2 };

enum class UIBarMetrics : int { default_ = 0, compact = 1 };

enum class UIAlertControllerStyle : int { actionSheet = 0, alert = 1 };

enum class UIAlertActionStyle : int { default_ = 0, cancel = 1, destructive = 2 };

enum class UIPageViewControllerTransitionStyle : int { pageCurl = 0, scroll = 1 };

enum class UIPageViewControllerNavigationOrientation : int { horizontal = 0, vertical = 1 };

enum class UIPageViewControllerNavigationDirection : int { forward = 0, reverse = 1 };

enum class UINavigationControllerOperation : int { none = 0, push = 1, pop = 2 };

enum class UILargeTitleDisplayMode : int { automatic = 0, always = 1, never = 2 };

// Keys of the two controllers and views of a transition.
enum class UITransitionContextKey : int { from = 0, to = 1 };

}  // namespace pf
