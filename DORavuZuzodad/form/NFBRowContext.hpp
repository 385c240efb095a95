// What a row callback is told: the row's index path, the row and the form controller (held
// weakly, so a context kept by a callback does not keep the screen alive). Main thread.
#pragma once

#include <memory>
#include <optional>

#include "platform/geom/Geometry.hpp"
#include "platform/runtime/NSObject.hpp"

class NFBRow;
class NFBStandardTableViewController;

class NFBRowContext : public pf::NSObject {
public:
    NFBRowContext(pf::IndexPath index, std::shared_ptr<NFBRow> rowObject,
                  const std::shared_ptr<NFBStandardTableViewController>& parentController)
        : indexPath(index), rowObject(std::move(rowObject)), parentController(parentController) {}

    std::optional<pf::IndexPath> indexPath;
    std::shared_ptr<NFBRow> rowObject;
    std::weak_ptr<NFBStandardTableViewController> parentController;
};
