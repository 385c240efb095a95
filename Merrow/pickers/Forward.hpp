// Forward declarations of the chat's picker classes.
#pragma once

class OVArrowView;
class OVCustomWheelInputViewController;
