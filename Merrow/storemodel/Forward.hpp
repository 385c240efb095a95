// Forward declarations of the store model's classes.
#pragma once

class OVChatConversation;
class OVChatMessage;
class OVChatMessageStatus;
class OVChatInput;
class OVChatInputKeyboard;
class OVChatInputDate;
class OVChatInputPicture;
class OVChatInputNumber;
class OVChatInputChoice;
class OVChatInputCustomController;
class OVChatInputOption;
class OVBotLookup;
