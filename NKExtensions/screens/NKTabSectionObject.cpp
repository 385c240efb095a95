/*
 * Wraps a flat list of rows in one untitled section and gives it to a new tab, which carries the
 * title.
 */
#include "NKExtensions/screens/NKTabSectionObject.hpp"

std::shared_ptr<NKTabSectionObject> NKTabSectionObject::initWithSingleSectionContent(
    std::string title, std::vector<std::shared_ptr<NKRowObject>> rows) {
    auto section = std::make_shared<NKSectionObject>(std::move(rows));
    return std::make_shared<NKTabSectionObject>(std::move(title),
                                                std::vector<std::shared_ptr<NKSectionObject>>{section});
}
