// One entry of the input test catalogue: a title, an optional subtitle and the input shown
// when the entry is picked (none for the entry that removes the input). Its id is the title
// followed directly by the subtitle. The entry owns its input, which is handed out again at
// every pick. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/values/NFBSimpleObject.hpp"
#include "Merrow/inputcontract/OVChatInputKeyboardType.hpp"
#include "Merrow/inputcontract/OVInputType.hpp"
#include "platform/runtime/NSObject.hpp"

class OVTestObject : public pf::NSObject {
public:
    // The placeholder of the typed-text keyboards of the catalogue.
    static constexpr const char* kKeyboardPlaceholder = "test placeholder";

    OVTestObject(std::string title, std::shared_ptr<OVInputType> inputType);
    OVTestObject(std::string title, std::optional<std::string> subtitle,
                 std::shared_ptr<OVInputType> inputType);
    // The typed-text keyboard of `chatInputKeyboard` with the catalogue's placeholder; a type
    // that yields no input is a programming error.
    OVTestObject(std::string title, std::optional<std::string> subtitle,
                 const OVChatInputKeyboardType& chatInputKeyboard);

    std::string title;
    std::optional<std::string> subtitle;
    std::shared_ptr<OVInputType> inputType;

    // The title followed by the subtitle (nothing for none).
    virtual std::string id() const;
    // The choice-list item of the entry: id, title and subtitle.
    virtual std::shared_ptr<NFBSimpleObject> object() const;
};
