// Forward declarations of the chat's picker classes.
#pragma once

// Names the picker classes at global scope so that headers can hold pointers or references to
// them; code that calls their members or derives from them needs the full definition.
class OVArrowView;
class OVCustomNumberInputKeyboard;
class OVCustomWheelInputViewController;
class OVDateInputKeyboard;
class OVDateInputViewController;
class OVDistanceInputKeyboard;
class OVDurationInputKeyboard;
class OVBasicInputEmmbeddedController;
class OVBasicInputPickerController;
class OVCollectionInputPickerController;
class OVCollectionViewCell;
class OVDrawerContainerController;
class OVDrawerContentDelegate;
class OVListInputTableViewCell;
class OVListInputTableViewController;
class OVCustomTagCell;
class OVCustomTagPickerViewController;
