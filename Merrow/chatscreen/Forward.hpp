// Forward declarations of the conversation screen's classes.
#pragma once

class OVBotController;
class OVChatMessageViewController;
class OVChatMessageViewControllerDelegate;
class OVCustomPulleyViewController;
class OVTestGroup;
class OVTestInputManager;
class OVTestObject;
