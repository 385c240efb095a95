// The chat framework's own resources: its bundle and its images.
//
// The bundle is the directory "Merrow" under pf::Bundle::resourcesRoot(), registered with
// the process's bundles under the name "Merrow" on first use (once per service context). It
// holds the framework's animations ("animations/<name>.json") and images. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/Bundle.hpp"

namespace ov {

inline constexpr const char* kMerrowBundleName = "Merrow";

std::shared_ptr<pf::Bundle> MerrowBundle();

// The image `name` of the host application's main bundle, else of the framework's bundle;
// none when neither holds it.
std::optional<pf::UIImage> MerrowImage(std::string_view name);

// The file of the framework's resource `name`.`ext`: the bundle's own file, else the same
// name in its "animations" folder; none when neither exists.
std::optional<pf::Bundle::Path> merrowResourcePath(std::string_view name, std::string_view ext);

}  // namespace ov
