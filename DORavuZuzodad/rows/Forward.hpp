// Forward declarations of nfb_rows' types, for headers that only name them.
#pragma once

class NKOverlayCell;
class NKOverlayPicker;
class NKPickerColumn;
class NKFStandardLayout;
class NFBStandardRow;
class NFBStandardCell;
class NFBMultipleSelectionRow;
class NFBMultipleSelectionCell;
class NFBCollectionViewCellLayout;
class NFBCollectionViewRow;
class NFBCollectionViewTableViewCell;
class NFBCollectionViewCell;
