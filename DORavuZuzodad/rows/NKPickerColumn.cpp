/*
 * Holds the items of one wheel column and finds the selected one by its id. The lookups all go
 * through indexOf(), which answers with a position or with none, so missing rows and unknown ids
 * need no separate handling by callers. The description joins the selected item's title with its
 * label.
 */
#include "DORavuZuzodad/rows/NKPickerColumn.hpp"

#include <algorithm>

#include "DORavuZuzodad/rows/SuiteUntil.hpp"

NKPickerColumn::NKPickerColumn(LabelClosure labelClosure, std::optional<pf::CGFloat> width, Items objects,
                               std::optional<std::string> currentSelectionId, bool infinite)
    : labelClosure(std::move(labelClosure)),
      width(width),
      rows(std::move(objects)),
      currentSelectionId(std::move(currentSelectionId)),
      infinite(infinite) {}

// No label closure and no width: the picker then uses cells without an overlay label and its own
// computed column width.
NKPickerColumn::NKPickerColumn(Items objects, std::optional<std::string> currentSelectionId, bool infinite)
    : NKPickerColumn(nullptr, std::nullopt, std::move(objects), std::move(currentSelectionId), infinite) {}

std::optional<std::string> NKPickerColumn::defaultDescription() const {
    if (!currentSelectionId) {
        return std::nullopt;
    }
    auto item = getObject(*currentSelectionId);
    if (!item) {
        return std::nullopt;
    }
    std::string description;
    bool first = true;
    auto append = [&](const std::optional<std::string>& part) {
        if (!part) {
            return;
        }
        // The flag counts parts, not characters, so the space falls only between two parts: "5"
        // and "km" give "5 km", and a missing label gives "5" with no trailing space.
        if (!first) {
            description += ' ';
        }
        description += *part;
        first = false;
    };
    append(item->title);
    if (labelClosure) {
        append(labelClosure(item));
    }
    return description;
}

NKPickerColumn::Item NKPickerColumn::getObject(const std::string& id) const {
    auto index = indexOf(id);
    return index ? (*rows)[*index] : nullptr;
}

std::optional<std::size_t> NKPickerColumn::currentSelectionIndex() const {
    if (!currentSelectionId) {
        return std::nullopt;
    }
    return indexOf(*currentSelectionId);
}

std::optional<std::size_t> NKPickerColumn::indexOf(const std::string& objectId) const {
    if (!rows) {
        return std::nullopt;
    }
    // The first match wins when ids repeat. Null entries are passed over but still counted, so the
    // result is a true position in `rows`.
    auto found = std::find_if(rows->begin(), rows->end(),
                              [&](const Item& item) { return item && item->id == objectId; });
    if (found == rows->end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - rows->begin());
}

NKPickerColumn::Items NKPickerColumn::numberItems(std::int64_t end) {
    Items items;
    for (auto n : nfb::suiteUntil(end)) {
        auto text = std::to_string(n);
        // The same decimal text serves as both arguments, for example "7" and "7".
        items.push_back(std::make_shared<NFBSimpleObject>(text, text));
    }
    return items;
}
