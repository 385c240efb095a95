// Where the conversation screen places an input object: in the fixed-height slot under the
// conversation, as the content of the pull-up drawer (which takes several heights), or full
// screen (declared, reported by no input). Equality and hashing follow the case.
// Constant data; any thread.
#pragma once

enum class OVInputLayoutMode { fixeSizeKeyboard, multipleSizeDrawer, fullScreen };

namespace ov {

constexpr bool supportFixeSize(OVInputLayoutMode mode) {
    return mode == OVInputLayoutMode::fixeSizeKeyboard;
}
constexpr bool supportDrawer(OVInputLayoutMode mode) {
    return mode == OVInputLayoutMode::multipleSizeDrawer;
}
constexpr bool supportFullScreen(OVInputLayoutMode mode) {
    return mode == OVInputLayoutMode::fullScreen;
}

}  // namespace ov
