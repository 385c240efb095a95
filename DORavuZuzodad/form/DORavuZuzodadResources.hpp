// The form library's own resources: its bundle, its texts, images and nibs, each looked up in
// the host application first and in the library's bundle second, so that a host replaces any
// of them by giving its own the same name or key.
//
// The bundle is the directory "DORavuZuzodad" under pf::Bundle::resourcesRoot(), registered
// with the process's bundles under that name on first use (once per service context). Its
// texts live in the table "DORavuZuzodadLocalizable"; its nibs are code, registered in the
// resource registry (registerFormResources and the row libraries' own registrations). Main
// thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/NSObject.hpp"
#include "platform/ui/lists/UINib.hpp"

// The class whose bundle is the library's bundle.
class DORavuZuzodadClass : public pf::NSObject {};

inline constexpr const char* kDORavuZuzodadBundleName = "DORavuZuzodad";
inline constexpr const char* kDORavuZuzodadBundleIdentifier = "com.merrow.DORavuZuzodad";
inline constexpr const char* kDORavuZuzodadTable = "DORavuZuzodadLocalizable";

std::shared_ptr<pf::Bundle> DORavuZuzodadBundle();

// The host's text for `key` (String.localized) when it differs from the key; else the text of
// the library's table, the key itself when the table lacks it.
std::string DORavuZuzodadLocalizedString(std::string_view key);

// The image `name` of the host's main bundle, else of the library's bundle; none when neither
// holds it.
std::optional<pf::UIImage> DORavuZuzodadImage(std::string_view name);

// The nib `name`: the host's when its main bundle holds a nib of that name, else the
// library's. Only the bundle is chosen here; the nib's views are looked up in that bundle
// when it is instantiated, and a nib that bundle lacks then is a packaging error (fatal).
pf::UINib DORavuZuzodadNib(std::string_view name);

namespace nfb {

// Registers `factory` as the nib `name` of the library's bundle unless the bundle already
// holds one (once per service context). The row libraries register their cells' nibs with it.
void registerLibraryNib(const std::string& name, pf::UINib::Factory factory);

}  // namespace nfb
