// Forward declarations of the chat inputs' classes.
#pragma once

// Lets headers refer to the chat input classes by pointer or reference without including their
// definitions; code that creates one, derives from it or calls its members needs the full header.
class Keyboard3LayoutConstraint;
class OVButtonInputView;
class OVEmojiTextField;
class OVEmojiTextFieldDelegate;
class OVKeyboard2LayoutConstraint;
class OVSendOptionViewController;
class OVTextFieldInputView;
class OVTextInputView;
class OVTextInputKeyboard;
class OVTextInputKeyboardViewController;
class OVBooleanInputKeyboard;
class OVBotInputKeyboard;
class OVBooleanInputViewController;
class OVButtonInputKeyboard;
class OVButtonInputViewController;
class OVCustomControllerInputKeyboard;
class OVCustomInputType;
class OVInputKeyboardType;
class OVInvisibleCustomControllerInput;
class OVPlaceHolderInputView;
