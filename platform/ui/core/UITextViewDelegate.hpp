// What a text view asks and tells its delegate (a scroll-view delegate as well). Questions
// answer std::nullopt when not implemented (the view then takes yes); notices default to
// nothing. textViewDidChange hears user edits only, never the text setter.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/core/UIScrollViewDelegate.hpp"
#include "platform/values/Range.hpp"

namespace pf {

class UITextView;

class UITextViewDelegate : public UIScrollViewDelegate {
public:
    virtual std::optional<bool> textViewShouldBeginEditing(UITextView&) { return std::nullopt; }
    virtual void textViewDidBeginEditing(UITextView&) {}
    virtual std::optional<bool> textViewShouldEndEditing(UITextView&) { return std::nullopt; }
    virtual void textViewDidEndEditing(UITextView&) {}
    // textView(_:shouldChangeTextIn:replacementText:): `range` counts UTF-16 units.
    virtual std::optional<bool> textView(UITextView&, Range /*range*/, const std::string& /*replacement*/) {
        return std::nullopt;
    }
    virtual void textViewDidChange(UITextView&) {}
};

}  // namespace pf
