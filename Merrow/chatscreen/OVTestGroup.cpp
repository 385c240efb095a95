/*
 * Turns a catalogue group into a choice-list section, with new items on every call and without the
 * inputs.
 */
#include "Merrow/chatscreen/OVTestGroup.hpp"

std::shared_ptr<NFBSimpleGroup> OVTestGroup::toSimpleGroup() const {
    std::vector<std::shared_ptr<NFBSimpleObject>> items;
    items.reserve(content.size());
    for (const auto& entry : content) {
        items.push_back(entry->object());
    }
    return std::make_shared<NFBSimpleGroup>(title, std::move(items));
}
