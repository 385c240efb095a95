// Forward declarations of nk_screens' types, for headers that only name them.
#pragma once

// Declares the screen classes as incomplete types, enough for pointers, references and function
// signatures; creating, deriving from or calling one needs its own header. The names are global,
// so a class moved into a namespace would no longer match its line here.
class NKAdjustableCustomNavBarContainerController;
class NKAdjustableNavigationController;
class NKAdjustableNavBarManager;
class NKAdjustableTableViewController;
class NKRefreshControl;
class NKAdjustableCellManager;
class NKAdjustableCellManagerProtocol;
class NKRowObject;
class NKSectionObject;
class NKTabSectionObject;
class NKTableViewPageTabInfo;
class NKCellProtocol;
class NKCollectionViewCellProtocol;
class NKTableViewCell;
class NKCollectionViewCell;
class NKCircleView;
class NKProgressImageView;
class NKRoundedButton;
class NKRatingView;
class NKDynamicContentStackView;
class NKCarousselPageViewController;
class NKOnboardingCarrousel;
class NKOnboardingPageDetailViewController;
class NKCarousselCollectionViewController;
class NKCarousselCollectionViewControllerAnimated;
