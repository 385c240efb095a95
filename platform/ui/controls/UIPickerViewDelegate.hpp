// What a picker view asks of its delegate. Every question is optional: an answer of none (or
// a null view) means the delegate does not implement it and the picker uses its default.
// Held weakly by the picker; main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/geom/Geometry.hpp"

namespace pf {

class UIPickerView;
class UIView;

class UIPickerViewDelegate {
public:
    virtual ~UIPickerViewDelegate() = default;

    virtual std::optional<CGFloat> widthForComponent(UIPickerView&, long /*component*/) {
        return std::nullopt;
    }
    virtual std::optional<CGFloat> rowHeightForComponent(UIPickerView&, long /*component*/) {
        return std::nullopt;
    }
    virtual std::optional<std::string> titleForRow(UIPickerView&, long /*row*/, long /*component*/) {
        return std::nullopt;
    }
    // The view of a row; `reusing` is a row view the picker no longer shows, or null.
    virtual std::shared_ptr<UIView> viewForRow(UIPickerView&, long /*row*/, long /*component*/,
                                               const std::shared_ptr<UIView>& /*reusing*/) {
        return nullptr;
    }
    // The user brought `row` under the selection in `component`.
    virtual void didSelectRow(UIPickerView&, long /*row*/, long /*component*/) {}
};

}  // namespace pf
