// Forward declarations of nk_widgets' types, for headers that only name them.
#pragma once

class KeyboardLayoutConstraint;
class NKAlertController;
class NKAmountTextField;
class NKCCYTextField;
class NKChainableTextField;
class NKCenterAlignedCollectionViewFlowLayout;
class NKChainableTextFieldDelegate;
class NKCollectionView;
class NKEmptyView;
class NKLocalizedButton;
class NKLocalizedLabel;
class NKMessageComposer;
class NKNoBackButtonTitleNavigationController;
class NKQLPreviewController;
class NKQuickLookManager;
class NKWebViewController;
class PhotoAuthorizationsManager;
