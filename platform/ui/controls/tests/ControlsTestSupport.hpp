// Shared bits of the controls' tests: an action target that records what it was sent.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/NSObject.hpp"
#include "platform/ui/core/Selector.hpp"
#include "platform/ui/core/UIControl.hpp"

namespace pf::test {

class ActionLog : public NSObject {
public:
    std::vector<std::string> calls;
    void valueChanged() { calls.push_back("valueChanged"); }
    void touchUpInside() { calls.push_back("touchUpInside"); }
    void touchDown() { calls.push_back("touchDown"); }

    // A log listening to the control's valueChanged, touchDown and touchUpInside.
    static std::shared_ptr<ActionLog> listening(UIControl& control) {
        auto log = std::make_shared<ActionLog>();
        control.addTarget(log, PF_SELECTOR(ActionLog, valueChanged), UIControlEvents::valueChanged);
        control.addTarget(log, PF_SELECTOR(ActionLog, touchUpInside), UIControlEvents::touchUpInside);
        control.addTarget(log, PF_SELECTOR(ActionLog, touchDown), UIControlEvents::touchDown);
        return log;
    }
};

}  // namespace pf::test
