/*
 * Builds a catalogue entry from a ready input or a keyboard type, and derives its list item.
 */
#include "Merrow/chatscreen/OVTestObject.hpp"

#include "platform/runtime/Error.hpp"

OVTestObject::OVTestObject(std::string title, std::shared_ptr<OVInputType> inputType)
    : title(std::move(title)), inputType(std::move(inputType)) {}

OVTestObject::OVTestObject(std::string title, std::optional<std::string> subtitle,
                           std::shared_ptr<OVInputType> inputType)
    : OVTestObject(std::move(title), std::move(inputType)) {
    this->subtitle = std::move(subtitle);
}

OVTestObject::OVTestObject(std::string title, std::optional<std::string> subtitle,
                           const OVChatInputKeyboardType& chatInputKeyboard)
    : OVTestObject(std::move(title), chatInputKeyboard.inputType(std::string(kKeyboardPlaceholder))) {
    // A null input means "remove the input" elsewhere in the catalogue, so a keyboard entry must
    // not carry one.
    if (!inputType) {
        pf::fatal("OVTestObject: the keyboard type made no input");
    }
    this->subtitle = std::move(subtitle);
}

// Title "A" with subtitle "b" gives "Ab"; entries may share a title while their subtitles differ.
std::string OVTestObject::id() const {
    return title + subtitle.value_or("");
}

std::shared_ptr<NFBSimpleObject> OVTestObject::object() const {
    return std::make_shared<NFBSimpleObject>(id(), title, subtitle);
}
