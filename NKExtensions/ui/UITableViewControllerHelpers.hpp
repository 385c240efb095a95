// The background image of a table screen: a free function in `nk` standing for a member
// added to UITableViewController; no state. Main thread.
#pragma once

#include <optional>

#include "platform/gfx/UIImage.hpp"
#include "platform/ui/controllers/UITableViewController.hpp"

namespace nk {

// With an image: an image view of it, framed to the controller's view bounds, becomes the
// table's background view, one step lower on the depth axis (z position − 1). Without one
// nothing changes.
void setBackgroundImage(pf::UITableViewController& controller, const std::optional<pf::UIImage>& image);

}  // namespace nk
