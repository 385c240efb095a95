/*
 * Turns the held choice kind into its word and into the input that shows it.
 */
#include "Merrow/storemodel/OVChoiceInputType.hpp"

#include "Merrow/content/OVSimpleObject.hpp"
#include "Merrow/content/OVStringType.hpp"

std::string OVChoiceInputType::description() const {
    // Indexed by variant position, so the order must match Case: Tags, at 2, gives "tags".
    static const char* const names[] = {"boolean", "buttons", "tags", "list"};
    return names[m_case.index()];
}

OVMessageInputType OVChoiceInputType::inputType(const std::optional<std::string>& /*placeHolder*/) const {
    using MIT = OVMessageInputType;
    if (const auto* c = as<Boolean>()) {
        return MIT::BooleanKeyboard{c->positive, c->negative};
    }
    if (const auto* c = as<Buttons>()) {
        if (containsOnlyWebContent(c->content)) {
            // allowSearch is dropped here; only the button form carries it.
            return MIT::CollectionView{c->content, c->sortAlpha};
        }
        return MIT::MultipleButton{c->content, c->sortAlpha, c->allowSearch};
    }
    if (const auto* c = as<Tags>()) {
        return MIT::TagPicker{c->content, c->sortAlpha, c->placeHolder};
    }
    // Only List is left; a new alternative not tested above would make std::get throw.
    const auto& c = std::get<List>(m_case);
    return MIT::TagPicker{c.content, c.sortAlpha, c.placeHolder};
}

bool OVChoiceInputType::containsOnlyWebContent(const Items& content) {
    for (const auto& item : content) {
        // A null item is read like one without a title.
        const std::string title = item ? item->title.value_or("") : std::string();
        if (ov::textType(title) == OVStringType::plain) {
            return false;
        }
    }
    return true;
}
