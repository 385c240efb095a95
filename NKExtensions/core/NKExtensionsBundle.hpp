// The extension library's own resources: its bundle, its texts (host application first) and
// its images (its own bundle only).
//
// The bundle is the directory "NKExtensions" under pf::Bundle::resourcesRoot(), registered
// with the process's bundles under the name "NKExtensions" on first use (once per service
// context). Its texts live in the table "NKExtensionsLocalizable". Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/NSObject.hpp"

// The class whose bundle is the library's bundle.
class NKExtensionClass : public pf::NSObject {};

namespace nk {

inline constexpr const char* kNKExtensionsBundleName = "NKExtensions";
inline constexpr const char* kNKExtensionsTable = "NKExtensionsLocalizable";

std::shared_ptr<pf::Bundle> NKExtensionsBundle();

// The host's text for `key` (String.localized) when it differs from the key; else the text of
// the library's table, the key itself when the table lacks it.
std::string NKExtensionsLocalizedString(std::string_view key);

// The image `name` of the library's bundle; the host's images are not asked.
std::optional<pf::UIImage> NKExtensionsImage(std::string_view name);

}  // namespace nk
