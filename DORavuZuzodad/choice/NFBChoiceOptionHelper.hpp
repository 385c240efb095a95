// The right bar button of a choice list: none, a reset button that clears the selection and
// leaves the screen, or a button that selects every item (deselects every item once all are
// selected).
#pragma once

enum class NFBChoiceOptionHelper { none, resetButton, selectDeselectAll };
