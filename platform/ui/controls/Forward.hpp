// Forward declarations of pf_ui_controls' classes.
#pragma once

namespace pf {

class UILabel;
class UIImageView;
class UIButton;
class UISwitch;
class UIStepper;
class UIPickerView;
class UIPickerViewDataSource;
class UIPickerViewDelegate;
class UIDatePicker;
class UIActivityIndicatorView;
class UIProgressView;
class UIVisualEffectView;
class UIInputView;

}  // namespace pf
