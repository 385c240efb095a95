/*
 * Builds row descriptions for tables and collections. The other constructors delegate to the
 * default one, which draws the identity, and then fill in their own fields; both factories go
 * through these constructors, so their rows get an identity too.
 */
#include "NKExtensions/screens/NKRowObject.hpp"

#include "NKExtensions/core/StringHelpers.hpp"

NKRowObject::NKRowObject() : rowId(nk::randomHexStringWithLength(kRowIdLength)) {}

NKRowObject::NKRowObject(std::string title) : NKRowObject() {
    this->title = std::move(title);
}

NKRowObject::NKRowObject(std::string title, SelectionBlock selectionBlock) : NKRowObject() {
    this->title = std::move(title);
    this->selectionBlock = std::move(selectionBlock);
}

NKRowObject::NKRowObject(std::string title, std::string subtitle, SelectionBlock selectionBlock)
    : NKRowObject() {
    this->title = std::move(title);
    this->subtitle = std::move(subtitle);
    this->selectionBlock = std::move(selectionBlock);
}

NKRowObject::NKRowObject(std::any associatedObject, std::string cellIdentifier) : NKRowObject() {
    this->associatedObject = std::move(associatedObject);
    this->cellIdentifier = std::move(cellIdentifier);
}

// A factory, because a constructor taking title, image name and callback would have the same
// parameter types as the one with a subtitle.
std::shared_ptr<NKRowObject> NKRowObject::initWithImageName(std::string title, const std::string& imageName,
                                                            SelectionBlock selectionBlock) {
    auto row = std::make_shared<NKRowObject>(std::move(title), std::move(selectionBlock));
    row->image = pf::UIImage::named(imageName);
    return row;
}

std::vector<std::shared_ptr<NKRowObject>> NKRowObject::rowObjects(const std::vector<std::any>& values,
                                                                  const std::string& cellIndentifier) {
    std::vector<std::shared_ptr<NKRowObject>> rows;
    rows.reserve(values.size());
    for (const auto& value : values) {
        // The value is copied into the row, so the caller's list stays unchanged; a shared pointer
        // inside it still refers to the same object.
        rows.push_back(std::make_shared<NKRowObject>(value, cellIndentifier));
    }
    return rows;
}
