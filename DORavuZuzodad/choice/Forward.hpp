// Forward declarations of nfb_choice's types, for headers that only name them.
#pragma once

enum class NFBMonthYearMode;
class NFBMonthYearPickerView;
class NFBMonthYearPickerViewController;
class NFBNoteViewController;
enum class NFBChoiceOptionHelper;
class NFBChoiceController;
class NFBSimpleGroup;
