// Forward declarations of nfb_rows' types, for headers that only name them.
#pragma once

class NKOverlayCell;
class NKOverlayPicker;
class NKPickerColumn;
class NFBSwitchRow;
class NFBSwitchCell;
class NFBStepperRow;
class NFBStepperCell;
class NFBActionRow;
class NFBActionCell;
class NFBActionButton;
class NFBActionButtonRow;
class NFBActionButtonCell;
class NFBActionButtonStyle;
class NFBStandardAccessoryRow;
class NFBStandardAccessoryCell;
class NFBEmmbededControllerRow;
class NFBEmmbededControllerCell;
