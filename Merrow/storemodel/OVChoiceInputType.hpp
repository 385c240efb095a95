// The kind of a choice question with its items: a yes/no pair, buttons, tags or a list.
// inputType() turns it into the message input type to show. A plain value; its setting
// title (description()) is the kind's word. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Merrow/inputcontract/OVMessageInputType.hpp"
#include "Merrow/inputcontract/SettingDisplayble.hpp"

class OVChoiceInputType : public SettingDisplayble {
public:
    using Items = std::vector<std::shared_ptr<OVSimpleObject>>;

    struct Boolean {
        std::shared_ptr<OVSimpleObject> positive;
        std::shared_ptr<OVSimpleObject> negative;
    };
    struct Buttons {
        Items content;
        bool sortAlpha = false;
        bool allowSearch = false;
    };
    struct Tags {
        Items content;
        std::optional<std::string> placeHolder;
        bool sortAlpha = false;
    };
    struct List {
        Items content;
        std::optional<std::string> placeHolder;
        bool sortAlpha = false;
    };
    using Case = std::variant<Boolean, Buttons, Tags, List>;

    template <class Payload>
    requires std::is_constructible_v<Case, Payload> OVChoiceInputType(Payload payload)
        : m_case(std::move(payload)) {}

    const Case& value() const { return m_case; }
    template <class Payload>
    const Payload* as() const {
        return std::get_if<Payload>(&m_case);
    }

    // "boolean", "buttons", "tags" or "list".
    std::string description() const;
    std::string descriptionForSetting() const override { return description(); }

    // Buttons whose every title is a web address (an absent title counts as plain text; no
    // items at all count as web content) become a collection; tags and lists both become the
    // tag picker with their own placeholder. `placeHolder` does not change the result.
    OVMessageInputType inputType(const std::optional<std::string>& placeHolder) const;

    // True when no item's title classifies as plain text.
    static bool containsOnlyWebContent(const Items& content);

private:
    Case m_case;
};
