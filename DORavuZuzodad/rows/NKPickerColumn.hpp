// One column of an NKOverlayPicker: its items in wheel order, an optional closure that gives
// the fixed label shown beside the item under the selection (a unit such as "km"), an optional
// width, the alignment of the item texts, the id of the item to preselect and whether the
// wheel wraps around.
//
// The picker reads a column and never changes it: callers that want a new selection to stick
// set `currentSelectionId` themselves. Items are shared with the caller. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/values/NFBSimpleObject.hpp"
#include "platform/geom/Geometry.hpp"
#include "platform/geom/UIEnums.hpp"
#include "platform/runtime/NSObject.hpp"

class NKPickerColumn : public pf::NSObject {
public:
    using Item = std::shared_ptr<NFBSimpleObject>;
    using Items = std::vector<Item>;
    using LabelClosure = std::function<std::optional<std::string>(const Item&)>;

    // init(labelClosure:width:objects:currentSelectionId:infinite:). Pass std::nullopt as
    // `currentSelectionId` for no preselection.
    NKPickerColumn(LabelClosure labelClosure, std::optional<pf::CGFloat> width, Items objects,
                   std::optional<std::string> currentSelectionId, bool infinite = false);
    // The same with no label closure and no width (their defaults).
    NKPickerColumn(Items objects, std::optional<std::string> currentSelectionId, bool infinite = false);
    NKPickerColumn() = delete;

    // The items 0 to end − 1 (none for an end of zero or less), each with the number's decimal
    // text as id and title: the rows of an hours, minutes or seconds wheel.
    static Items numberItems(std::int64_t end);

    // Text of the fixed label for the item under the selection; its presence also makes the
    // picker use the row-view file that has a fixed label.
    LabelClosure labelClosure;
    // Width in points; none means the picker's expectedColumnWidth().
    std::optional<pf::CGFloat> width;
    // Alignment of the item texts (and of the hidden place-holder of the fixed-label cell).
    pf::NSTextAlignment textAlignement = pf::NSTextAlignment::right;
    // The items, in wheel order.
    std::optional<Items> rows;
    // Id of the item to preselect, and the item defaultDescription() describes.
    std::optional<std::string> currentSelectionId;
    // A wrap-around column: the wheel shows the items over and over.
    bool infinite = false;

    // "<title> <label>" of the preselected item, the missing parts left out (the empty string
    // when both are missing); none without `currentSelectionId` or when no item has that id.
    virtual std::optional<std::string> defaultDescription() const;
    // The first item whose id is `id`; none when no item has it.
    virtual Item getObject(const std::string& id) const;
    // indexOf(objectId: currentSelectionId); none without `currentSelectionId`.
    virtual std::optional<std::size_t> currentSelectionIndex() const;
    // The position of the first item whose id is `objectId`; none when no item has it.
    virtual std::optional<std::size_t> indexOf(const std::string& objectId) const;
};
