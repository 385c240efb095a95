// Forward declarations of nfb_suggest's types, for headers that only name them.
#pragma once

class NFBExtensionPredictionView;
class NFBKeyPredictionView;
class NFBPredictableAccessoryView;
class NFBPredictableTextField;
class NFBPrediction;
class NFBPredictionBarField;
class NFBPredictionView;
class NFBPredictionViewDelegate;
enum class NFBPredictableTextFieldAppearence : int;
class NFBTagCell;
class NFBTagPickerSectionHeaderView;
class NFBTagPickerViewController;
class NFBPredictableTextFieldRow;
class NFBPredictableTextFieldCell;
