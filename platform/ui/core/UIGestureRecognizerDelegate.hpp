// What a gesture recogniser asks its delegate. Optional methods answer std::nullopt when the
// delegate does not implement them.
#pragma once

#include <optional>

namespace pf {

class UIGestureRecognizer;

class UIGestureRecognizerDelegate {
public:
    virtual ~UIGestureRecognizerDelegate() = default;
    // Asked when the recogniser is about to begin (pan) or recognise (tap); false fails it.
    virtual std::optional<bool> gestureRecognizerShouldBegin(UIGestureRecognizer&) { return std::nullopt; }
};

}  // namespace pf
