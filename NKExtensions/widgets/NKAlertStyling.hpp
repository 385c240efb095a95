// The parts of the extension library's alert that work on plain views and texts: the dark
// recolouring of an alert's view tree and the message with an image around it.
// Free functions; main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/AttributedString.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/ui/core/UIView.hpp"

enum class NKAlertImagePosition { aboveMessage, belowMessage };

namespace nk {

// Over `root` and every view below it (post-order, root last): a visual-effect view gets the
// dark blur; otherwise a label whose text colour is not `tintColor` turns white; then any
// view whose background is white becomes clear. Running it again changes nothing.
void applyAlertBlackStyle(const std::shared_ptr<pf::UIView>& root, const pf::UIColor& tintColor);

// The message with the image as an attachment: above it " \n", image, "\n\n", message; below
// it message, "\n", image. The message is the attributed one when there is one, else the
// plain one, else nothing. The spacing carries no attributes.
pf::AttributedString messageWithImage(const std::optional<pf::AttributedString>& attributedMessage,
                                      const std::optional<std::string>& message, const pf::UIImage& image,
                                      NKAlertImagePosition position);

}  // namespace nk
