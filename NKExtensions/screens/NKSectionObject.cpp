/*
 * Makes a titled section and looks up its image by name once, at creation; its row list starts
 * empty.
 */
#include "NKExtensions/screens/NKSectionObject.hpp"

std::shared_ptr<NKSectionObject> NKSectionObject::initWithImageName(std::string title,
                                                                    const std::string& imageName) {
    auto section = std::make_shared<NKSectionObject>(std::move(title));
    section->image = pf::UIImage::named(imageName);
    return section;
}
