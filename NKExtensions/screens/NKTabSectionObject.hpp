// A tab described as data: a title, its sections and a free payload (any object, held
// strongly). A plain reference object that owns its sections. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NKExtensions/screens/NKSectionObject.hpp"
#include "platform/runtime/NSObject.hpp"

class NKTabSectionObject : public pf::NSObject {
public:
    NKTabSectionObject() = default;
    explicit NKTabSectionObject(std::string title, std::vector<std::shared_ptr<NKSectionObject>> content = {})
        : title(std::move(title)), content(std::move(content)) {}
    // init(title:singleSectionContent:): one section holding `rows`.
    static std::shared_ptr<NKTabSectionObject> initWithSingleSectionContent(
        std::string title, std::vector<std::shared_ptr<NKRowObject>> rows);

    std::optional<std::string> title;
    std::vector<std::shared_ptr<NKSectionObject>> content;
    std::shared_ptr<void> tag;
};
