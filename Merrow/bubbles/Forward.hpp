// Forward declarations of the bubble list's classes.
#pragma once

class OVBubbleLayoutContext;
class OVLinkResponsiveTextView;
class OVLoadingView;
class OVMessagesSection;
class OVPrivacyViewController;
class OVSectionsMessagesTableViewController;
class OVSeparatorView;
class OVTintedButton;
class OVVectorAnimationView;
class OVWebView;
