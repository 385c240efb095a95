// One cell of a table or collection described as data: its texts, image or remote image, the
// reuse identifier of the cell that shows it, a table accessory, a selection callback, a
// display callback, the value it stands for and a random identity (`rowId`, six lower-case
// hexadecimal characters drawn anew for every row, compared by NKTableViewCell::needRefresh).
//
// A plain reference object (held by shared pointers) with settable fields; it owns its
// callbacks and its associated value. Main thread, like the cells that read it.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geom/Geometry.hpp"
#include "platform/geom/UIEnums.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/NSObject.hpp"
#include "platform/values/Url.hpp"

class NKRowObject : public pf::NSObject {
public:
    using SelectionBlock = std::function<void(const pf::IndexPath&)>;
    // Called with the cell after every dequeue and set-up: the dequeue helpers pass a
    // std::shared_ptr<NKTableViewCell> or a std::shared_ptr<NKCollectionViewCell>.
    using DisplayBlock = std::function<void(const std::any& cell)>;

    // The identifier the dequeue helpers use for a row without `cellIdentifier`.
    static constexpr const char* kDefaultCellIdentifier = "Cell";
    static constexpr std::int64_t kRowIdLength = 6;

    NKRowObject();
    explicit NKRowObject(std::string title);
    NKRowObject(std::string title, SelectionBlock selectionBlock);
    NKRowObject(std::string title, std::string subtitle, SelectionBlock selectionBlock);
    NKRowObject(std::any associatedObject, std::string cellIdentifier);
    // init(title:imageName:selectionBlock:): `image` is the application's image of that name
    // (none when there is none).
    static std::shared_ptr<NKRowObject> initWithImageName(std::string title, const std::string& imageName,
                                                          SelectionBlock selectionBlock);

    // One row per value, in order, each made from the value and `cellIndentifier`.
    static std::vector<std::shared_ptr<NKRowObject>> rowObjects(const std::vector<std::any>& values,
                                                                const std::string& cellIndentifier);

    std::optional<std::string> title;
    std::optional<std::string> subtitle;
    std::optional<pf::UIImage> image;
    std::optional<std::string> cellIdentifier;
    std::optional<pf::UITableViewCellAccessoryType> cellDisclosureIndicator;
    // Its presence also gives a table cell the default selection style.
    SelectionBlock selectionBlock;
    DisplayBlock cellDisplayBlock;
    std::any associatedObject;
    std::string rowId;
    std::optional<pf::Url> imageUrl;
    std::optional<std::string> tag;
};
