// What a text field asks and tells its delegate. Questions answer std::nullopt when the
// delegate does not implement them (the field then takes its default: yes); notices have
// empty defaults.
#pragma once

#include <optional>
#include <string>

#include "platform/values/Range.hpp"

namespace pf {

class UITextField;

class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    virtual std::optional<bool> textFieldShouldBeginEditing(UITextField&) { return std::nullopt; }
    virtual void textFieldDidBeginEditing(UITextField&) {}
    virtual std::optional<bool> textFieldShouldEndEditing(UITextField&) { return std::nullopt; }
    virtual void textFieldDidEndEditing(UITextField&) {}
    // textField(_:shouldChangeCharactersIn:replacementString:): `range` counts UTF-16 units.
    virtual std::optional<bool> textField(UITextField&, Range /*range*/, const std::string& /*replacement*/) {
        return std::nullopt;
    }
    virtual std::optional<bool> textFieldShouldClear(UITextField&) { return std::nullopt; }
    virtual std::optional<bool> textFieldShouldReturn(UITextField&) { return std::nullopt; }
};

}  // namespace pf
