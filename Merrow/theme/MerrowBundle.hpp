// The chat framework's resources as the theme reads them: the bundle, texts and images of
// ov_botmodel (one definition for the whole framework), and the path of a resource file such
// as an animation. Main thread.
#pragma once

#include <optional>
#include <string_view>

#include "Merrow/botmodel/MerrowBundle.hpp"

namespace ov {

// The file of the framework's resource `name`.`ext`: the bundle's own file, else the same
// name in its "animations" folder; none when neither exists.
std::optional<pf::Bundle::Path> merrowResourcePath(std::string_view name, std::string_view ext);

}  // namespace ov
