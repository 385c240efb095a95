// Forward declarations of nfb_rows' types, for headers that only name them.
#pragma once

class NKOverlayCell;
class NKOverlayPicker;
class NKPickerColumn;
class NFBPickerViewCell;
class NFBDateRow;
class NFBDateCell;
class NFBDistanceRow;
class NFBDistanceCell;
class DurationMode;
class NFBDurationRow;
class NFBDurationCell;
class NFBMultipleValuePickerRow;
class NFBMultipleValuePickerCell;
