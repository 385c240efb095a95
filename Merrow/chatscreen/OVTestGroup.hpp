// A titled group of the input test catalogue, shown as one section of the Test list. Owns its
// entries. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/choice/NFBSimpleGroup.hpp"
#include "Merrow/chatscreen/OVTestObject.hpp"
#include "platform/runtime/NSObject.hpp"

class OVTestGroup : public pf::NSObject {
public:
    OVTestGroup(std::optional<std::string> title, std::vector<std::shared_ptr<OVTestObject>> content)
        : title(std::move(title)), content(std::move(content)) {}

    std::optional<std::string> title;
    std::vector<std::shared_ptr<OVTestObject>> content;

    // The group as a choice-list group: its title and the item of every entry, in order.
    virtual std::shared_ptr<NFBSimpleGroup> toSimpleGroup() const;
};
