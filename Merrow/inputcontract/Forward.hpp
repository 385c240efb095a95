// Forward declarations of the input contract's classes.
#pragma once

// Lets headers name these types by pointer or reference without their full definitions. The enums
// are declared with no underlying type, hence int, and their definitions must agree.
enum class BackgroundAnimation;
enum class ForegroundAnimation;
enum class OVInputLayoutMode;
enum class OVDateInputMode;
class SettingDisplayble;
class OVBasicInputLayoutMode;
class OVCustomPickerTriggerType;
class OVValidationCondition;
class OVTextFieldType;
class OVTextFieldModeChoice;
class OVChatInputKeyboardType;
class OVMessageInputType;
class OVMessageSendingOption;
class OVInputType;
class InputObjectFactory;

class DistanceMode;

namespace ov {
using DistanceMode = ::DistanceMode;
}  // namespace ov
