// Forward declarations of the bubble list's classes.
#pragma once

// Lets headers name these classes in pointers and references without including their definitions;
// code that uses their members needs the real headers.
class OVBubbleLayoutContext;
class OVBubbleViewController;
class OVBubbleViewControllerDelegate;
class OVButtonCell;
class OVChatCellDelegate;
class OVLinkResponsiveTextView;
class OVLoadingView;
class OVMessagesSection;
class OVPrivacyViewController;
class OVSectionsMessagesTableViewController;
class OVSeparatorView;
class OVStandardBubbleCell;
class OVTintedButton;
class OVVectorAnimationView;
class OVWebView;
