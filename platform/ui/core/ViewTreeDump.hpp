// A text picture of a view tree for tests: one line per view, depth first in subview order,
// indented by two spaces per level: the view's class, its frame, its text in quotes when it
// shows one, "hidden" when hidden and "alpha=" when not fully opaque. For example:
//
//   UIView (0 0 320 480)
//     UILabel (10 20 100 21) "Hello"
//     UIButton (10 60 100 44) "Send" hidden
//
// Numbers print without trailing zeros. Deterministic; main thread.
#pragma once

#include <string>

namespace pf {

class UIView;

class ViewTreeDump {
public:
    static std::string dump(const UIView& root);
    // The line of one view, without indentation or line break.
    static std::string line(const UIView& view);
};

}  // namespace pf
