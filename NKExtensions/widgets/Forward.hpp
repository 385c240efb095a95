// Forward declarations of nk_widgets' types, for headers that only name them.
#pragma once

class KeyboardLayoutConstraint;
class NKAmountTextField;
class NKCCYTextField;
class NKChainableTextField;
class NKChainableTextFieldDelegate;
class NKEmptyView;
class NKLocalizedButton;
class NKLocalizedLabel;
