// Forward declarations of the form builder's UI-free value types.
#pragma once

class NFBSimpleObject;
class NFBImageAttribute;
class DistanceMode;
class NFBTextFieldMode;
