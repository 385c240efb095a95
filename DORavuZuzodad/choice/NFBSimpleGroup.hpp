// A titled group of selectable items, from which every choice list is built: the title becomes
// a section title and the items its rows, in order. Shared by reference (std::shared_ptr);
// main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/values/NFBSimpleObject.hpp"

class NFBSimpleGroup {
public:
    NFBSimpleGroup() = default;
    NFBSimpleGroup(std::optional<std::string> title, std::vector<std::shared_ptr<NFBSimpleObject>> content)
        : NFBSimpleGroup() {
        this->title = std::move(title);
        this->content = std::move(content);
    }
    virtual ~NFBSimpleGroup() = default;

    std::optional<std::string> title;
    std::vector<std::shared_ptr<NFBSimpleObject>> content;

    // No items.
    virtual bool isEmpty() const { return content.empty(); }
};

namespace nfb {

// Every group is empty; true for no groups at all.
inline bool isEmpty(const std::vector<std::shared_ptr<NFBSimpleGroup>>& groups) {
    for (const auto& group : groups) {
        if (group && !group->isEmpty()) {
            return false;
        }
    }
    return true;
}

}  // namespace nfb
