// Forward declarations of the chat theme's classes.
#pragma once

class OVAppearance;
class OVAppearanceManager;
class OVBubbleAppearanceOption;
class OVBubbleCellLayoutOption;
class OVBubbleChatAppearanceOption;
class OVInputChatAppearanceOption;
class OVTypingAnimation;
