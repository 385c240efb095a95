// Presentation options of the editable form controller. showEditDoneButtonAtRowLevel: editable
// cells show their own Edit and Done buttons.
#pragma once

enum class NFBAppearanceOption { showEditDoneButtonAtRowLevel };
