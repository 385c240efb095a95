/*
 * Puts an image behind a table's rows by way of a new image view.
 */
#include "NKExtensions/ui/UITableViewControllerHelpers.hpp"

#include "platform/ui/controls/UIImageView.hpp"

namespace nk {

void setBackgroundImage(pf::UITableViewController& controller, const std::optional<pf::UIImage>& image) {
    if (!image) {
        return;
    }
    auto imageView = std::make_shared<pf::UIImageView>(image);
    imageView->setFrame(controller.view()->bounds());
    auto table = controller.tableView();
    if (!table) {
        return;
    }
    table->setBackgroundView(imageView);
    auto& layer = *table->backgroundView()->layer();
    // The step is relative to the layer's current position, so 0 becomes −1; each call steps its
    // own new image view.
    layer.setZPosition(layer.zPosition() - 1.0);
}

}  // namespace nk
