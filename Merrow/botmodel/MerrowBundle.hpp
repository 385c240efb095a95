// The chat framework's own resources: its bundle, its texts and images (the host
// application's first), and its nibs (the host's only when it ships a compiled nib of that
// name).
//
// The bundle is the directory "Merrow" under pf::Bundle::resourcesRoot(), registered with the
// process's bundles under the name "Merrow" on first use (once per service context), with the
// framework's bundle identifier. Its texts live in the table "MerrowLocalizable". Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/NSObject.hpp"

// The class whose bundle is the framework's bundle.
class MerrowClass : public pf::NSObject {};

namespace ov {

inline constexpr const char* kMerrowBundleName = "Merrow";
inline constexpr const char* kMerrowTable = "MerrowLocalizable";

std::shared_ptr<pf::Bundle> MerrowBundle();

// Why the framework's resources cannot be used: pf::Bundle::resourcesRoot() finds no folder,
// or one without the framework's bundle. The error lists the places looked at and names
// pf::Bundle::setResourcesRoot() and MERROW_RESOURCES_DIR; none when the bundle is there.
std::optional<pf::Error> merrowResourcesError();

// The host's text for `key` (String.localized) when it differs from the key; else the text of
// the framework's table, the key itself when the table lacks it.
std::string MerrowLocalizedString(std::string_view key);

// The image `name` of the host's main bundle, else of the framework's bundle; none when
// neither has it.
std::optional<pf::UIImage> MerrowImage(std::string_view name);

}  // namespace ov
