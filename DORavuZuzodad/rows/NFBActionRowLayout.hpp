// How an action-button cell arranges its texts and its button: texts beside the button, or
// above it either centred at their natural width or stretched to the full width. A plain
// value.
#pragma once

enum class NFBActionRowLayout { horizontal, verticalCenter, verticalFull };
