// A section of a table or collection described as data: a title and image, its rows in
// display order, an optional header row and footer row, and a free payload. A plain reference
// object that owns its rows. Main thread.
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NKExtensions/screens/NKRowObject.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/NSObject.hpp"

class NKSectionObject : public pf::NSObject {
public:
    NKSectionObject() = default;
    explicit NKSectionObject(std::string title) : title(std::move(title)) {}
    explicit NKSectionObject(std::vector<std::shared_ptr<NKRowObject>> content)
        : content(std::move(content)) {}
    NKSectionObject(std::string title, std::vector<std::shared_ptr<NKRowObject>> content)
        : title(std::move(title)), content(std::move(content)) {}
    // init(title:imageName:): `image` is the application's image of that name (none when there
    // is none).
    static std::shared_ptr<NKSectionObject> initWithImageName(std::string title,
                                                              const std::string& imageName);

    std::optional<std::string> title;
    std::optional<pf::UIImage> image;
    std::vector<std::shared_ptr<NKRowObject>> content;
    std::any tag;
    std::shared_ptr<NKRowObject> headerRow;
    std::shared_ptr<NKRowObject> footerRow;
};
