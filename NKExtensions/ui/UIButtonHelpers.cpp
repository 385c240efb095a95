/*
 * Clears the target's tap actions through a null selector before adding the new one, so repeated
 * calls don't stack up.
 */
#include "NKExtensions/ui/UIButtonHelpers.hpp"

namespace nk {

void setTarget(pf::UIButton& button, const std::shared_ptr<pf::NSObject>& target,
               const pf::Selector& action) {
    button.removeTarget(target, nullptr, pf::UIControlEvents::touchUpInside);
    button.addTarget(target, action, pf::UIControlEvents::touchUpInside);
}

}  // namespace nk
