// What a section callback is told: the section's index, the section and the form controller
// (held weakly). Main thread.
#pragma once

#include <memory>

#include "platform/runtime/NSObject.hpp"

class NFBSection;
class NFBStandardTableViewController;

class NFBSectionContext : public pf::NSObject {
public:
    NFBSectionContext(long section, std::shared_ptr<NFBSection> sectionObject,
                      const std::shared_ptr<NFBStandardTableViewController>& parentController)
        : section(section), sectionObject(std::move(sectionObject)), parentController(parentController) {}

    long section;
    std::shared_ptr<NFBSection> sectionObject;
    std::weak_ptr<NFBStandardTableViewController> parentController;
};
